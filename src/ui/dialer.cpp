// The dialer's sending, the dial states and the F8 action.
#include "ui/dialer.h"

#include "platform/console.h"
#include "platform/serial_port.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

// The pointer is kept, not a copy, so whatever a screen changes in its source counts at the next
// F8.
const DialSource *active_source = nullptr;  // the innermost DialScope's

constexpr int MODEM_STRING_MAX = 10;  // the configuration's field width
constexpr int DIAL_TEXT_MAX = 80;     // longer than any field a browser publishes

int port = DIALER_OFF;
const char *primary = nullptr;
const char *secondary = nullptr;
const char *hangup = nullptr;

const char DIALING[] = "Dialing - Any Key to Continue";
const char DIAL_FAILURE[] = "Dial Failure - Any Key to Continue";

// A blank is never sent and counts as sent, so the padding of the modem
// strings never reaches the modem.
int send_char(char c) {
  // DIALER_OFF (99) lies outside the range, so with the dialer off even a blank fails here.
  if (port < 0 || port >= SERIAL_PORT_COUNT) return 0;
  if (c == ' ') return 1;
  return serial_send(port, (unsigned char)c) == 0;
}

int send_text(const char *text) {
  if (!text) return 1;
  // The limit ends the loop in a field that fills all 10 characters without a NUL.
  for (int i = 0; i < MODEM_STRING_MAX && text[i]; ++i)
    if (!send_char(text[i])) return 0;
  return 1;
}

enum DialState { BEFORE_NUMBER = 0, IN_NUMBER = 1, AFTER_NUMBER = 2 };

// One character of the text; 0 when something could not be sent.
int dial_char(DialState *state, char c) {
  // With "Call #555-1234# now", the first "#" sends the primary prefix, 5551234 goes out without
  // the dash, and the second "#" makes the rest ignored.
  switch (*state) {
    case BEFORE_NUMBER:
      if (c != '#') return 1;
      *state = IN_NUMBER;
      return send_text(primary);
    case IN_NUMBER:
      if (c == '#') {
        *state = AFTER_NUMBER;
        return 1;
      }
      if (c == '^') return send_text(secondary);
      if ((c >= '0' && c <= '9') || c == ',') return send_char(c);
      return 1;
    case AFTER_NUMBER: return 1;
  }
  return 1;
}

void message_window(int left, int right, const char *text) {
  if (open_popup(left, 10, right, 12, 2, 1) != 0) return;
  set_cursor_shape(CURSOR_HIDDEN);
  int area_left, area_top, area_right, area_bottom;
  con_get_window(&area_left, &area_top, &area_right, &area_bottom);
  con_textattr(scheme_attr(4));
  int column = area_left + 1;
  // Text too long for the window is cut at its right edge.
  for (const char *c = text; *c && column <= area_right; ++c) put_cell((unsigned char)*c, area_top, column++);
  wait_key_or_click();
  close_window();
}

}  // namespace

void dialer_init(char port_character, const char *primary_prefix, const char *secondary_prefix,
                 const char *hangup_sequence) {
  // Closes a port opened by an earlier call before `port` is set anew.
  dialer_shutdown();
  // Only the pointers are stored, so the caller's strings must stay valid as long as the dialer
  // can send.
  primary = primary_prefix;
  secondary = secondary_prefix;
  hangup = hangup_sequence;
  // Installed even when no port is chosen, so that F8 can still explain why it does not dial.
  dial_hook = dial_action;
  if (port_character >= '1' && port_character <= '4') {
    port = port_character - '1';
    serial_init(port);  // a port that cannot be set up fails its sends: "Dial Failure"
  }
}

void dialer_shutdown() {
  if (port != DIALER_OFF) serial_close(port);
  port = DIALER_OFF;
  // A hook that someone else has installed since is left alone.
  if (dial_hook == dial_action) dial_hook = nullptr;
}

int dialer_port() { return port; }

// Each scope remembers the source it displaced, so scopes must end in the reverse order of their
// creation.
DialScope::DialScope(const DialSource *source) : saved_(active_source) { active_source = source; }
DialScope::~DialScope() { active_source = saved_; }

const DialSource *dial_source() { return active_source; }

int dial_number(const char *text, int prefix_first) {
  if (port == DIALER_OFF) return 0;
  DialState state = BEFORE_NUMBER;
  if (prefix_first) {
    if (!send_text(primary)) return 0;
    // The prefix is already out, so the text is read as if its opening "#" had been passed.
    state = IN_NUMBER;
  }
  for (int i = 0; text && i < DIAL_TEXT_MAX && text[i]; ++i)
    if (!dial_char(&state, text[i])) return 0;
  return send_char(';') && send_char('\r');
}

void hang_up() {
  send_text(hangup);
  send_char('\r');
}

void dial_action() {
  const DialSource *source = active_source;
  // The source is checked before the port: a screen without a number gets this alert even when the
  // dialer is off.
  if (!source || !source->number) {
    show_alert(0, 10, "Cannot Dial Here");
  } else if (port == DIALER_OFF) {
    show_alert(0, 10, "-p Command Line Option Required to Init Dialer");
  } else if (dial_number(source->number, source->prefix_first)) {
    message_window(23, 55, DIALING);
    // Reached once the dialing window has closed, normally on a key or click; a failed dial sends
    // no hang-up.
    hang_up();
  } else {
    message_window(21, 58, DIAL_FAILURE);
  }
}
