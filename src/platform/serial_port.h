// The serial ports COM1 to COM4 (/dev/ttyS0 to /dev/ttyS3), set up for the
// modem as 2400 baud, 8 data bits, no parity, one stop bit. A character that
// cannot be handed to the port within a second is a time-out.
#pragma once

constexpr int SERIAL_PORT_COUNT = 4;
constexpr long SERIAL_SEND_TIMEOUT_MS = 1000;

// Opens and sets up port 0-3. 0, or -1 when the device cannot be opened or
// set up (the port then stays closed and every send fails).
int serial_init(int port);
// Sends one byte. 0 when the port took it, -1 on a time-out, a closed port
// or an index outside 0-3.
int serial_send(int port, unsigned char byte);
// Closes the port (nothing happens for a closed one).
void serial_close(int port);
// The device a port opens, e.g. a pseudo-terminal in tests; null restores
// /dev/ttySn. Takes effect at the next serial_init.
void serial_set_device(int port, const char *path);
