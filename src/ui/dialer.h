// The modem dialer: F8 dials the number of the screen the user is looking
// at through a modem on COM1-COM4. The browsers hand it what F8 dials; the
// modem strings are the configuration's own fields, read in place, so a
// change made in the Setup menu counts at the next F8.
#pragma once

constexpr int DIALER_OFF = 99;  // the port when no -P option named one

// What F8 dials on the screen the user is looking at, kept up to date by
// that screen: the task browser points `number` at the highlighted task's
// description (the digits between two "#" are dialled), the resource browser
// at the highlighted person's phone field (all its digits are dialled).
struct DialSource {
  const char *number = nullptr;  // null where the screen shows no number
  int prefix_first = 0;          // 1: the primary prefix goes first, no "#" marks the number
};

// Hands the dialer a screen's source while the screen runs; on leaving, the
// source of the screen below (or none) counts again.
class DialScope {
 public:
  explicit DialScope(const DialSource *source);
  ~DialScope();
  DialScope(const DialScope &) = delete;
  DialScope &operator=(const DialScope &) = delete;

 private:
  const DialSource *saved_;
};

// The source F8 dials now; null outside every screen that has one.
const DialSource *dial_source();

// Remembers the three modem strings (blank-padded texts of at most 10
// characters, such as the dialing fields of the ConfigRecord) and installs
// the F8 action. "1" to "4" select COM1 to COM4 and set the port up; any
// other character leaves the dialer off, and F8 then says how to turn it on.
void dialer_init(char port_character, const char *primary_prefix, const char *secondary_prefix,
                 const char *hangup_sequence);
// Removes the F8 action and closes the port.
void dialer_shutdown();
// The port index 0-3, or DIALER_OFF.
int dialer_port();
// Sends the dial command for the number in `text`: the primary prefix, the
// digits and commas of the number ("^" sends the secondary prefix there),
// then ";" and a carriage return; with prefix_first the primary prefix comes
// first and every digit counts. Blanks are never sent. 1, or 0 when the
// dialer is off or a character could not be sent.
int dial_number(const char *text, int prefix_first);
// Sends the hang-up sequence and a carriage return.
void hang_up();
// The F8 action of the key reader.
void dial_action();
