// Serial ports through termios. The descriptor is non-blocking so that a
// port whose output is stuck (no modem, flow control held) fails the send
// after the time-out instead of hanging the program.
#include "platform/serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>


namespace {

int port_fd[SERIAL_PORT_COUNT] = {-1, -1, -1, -1};
std::string port_device[SERIAL_PORT_COUNT];

// Real time even under the tests' virtual clock: the time-out is the
// device's, not the program's.
long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool valid_port(int port) { return port >= 0 && port < SERIAL_PORT_COUNT; }

std::string device_of(int port) {
  if (!port_device[port].empty()) return port_device[port];
  return "/dev/ttyS" + std::to_string(port);
}

// 2400 baud, 8N1, raw bytes, no modem-control hang-up on close.
int set_line(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return -1;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  if (cfsetispeed(&t, B2400) != 0 || cfsetospeed(&t, B2400) != 0) return -1;
  return tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

void serial_set_device(int port, const char *path) {
  if (valid_port(port)) port_device[port] = path ? path : "";
}

int serial_init(int port) {
  if (!valid_port(port)) return -1;
  serial_close(port);
  int fd = open(device_of(port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (set_line(fd) != 0) {
    close(fd);
    return -1;
  }
  port_fd[port] = fd;
  return 0;
}

int serial_send(int port, unsigned char byte) {
  if (!valid_port(port) || port_fd[port] < 0) return -1;
  long long deadline = now_ms() + SERIAL_SEND_TIMEOUT_MS;
  for (;;) {
    ssize_t n = write(port_fd[port], &byte, 1);
    if (n == 1) return 0;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    long long left = deadline - now_ms();
    if (left <= 0) return -1;
    pollfd p{port_fd[port], POLLOUT, 0};
    if (poll(&p, 1, (int)left) < 0 && errno != EINTR) return -1;
  }
}

void serial_close(int port) {
  if (!valid_port(port) || port_fd[port] < 0) return;
  close(port_fd[port]);
  port_fd[port] = -1;
}
