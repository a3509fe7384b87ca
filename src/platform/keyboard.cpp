// The keyboard: bytes from the terminal (or fed by tests) go through the
// decoder into a queue of key codes. Waiting blocks in poll(2) on the
// terminal and the signal self-pipe, never in a loop. Also the mouse driver
// stand-in, fed by the terminal's mouse reports.
#include "platform/keyboard.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace {

// Alt-letters arrive as ESC + letter; a lone ESC is Esc once this much time
// has passed with nothing after it.
constexpr long ESCAPE_DELAY_MS = 25;
constexpr int KEY_QUEUE_SIZE = 256;
constexpr int INPUT_BUFFER_SIZE = 4096;
// Linux console: TIOCLINUX subcode 6 reads the shift state; bit 2 is Ctrl.
constexpr char TIOCL_SHIFT_STATE = 6;
constexpr int SHIFT_STATE_CTRL = 4;

int key_queue[KEY_QUEUE_SIZE];
int queue_head = 0, queue_count = 0;

unsigned char input[INPUT_BUFFER_SIZE];
int input_length = 0;
long long last_input_ms = 0;
// The pending bytes were already decoded as final and still wait for more
// (a cut paste end marker): no escape timer for them.
bool pending_resolved = false;
DecoderState decoder{false, true};

// Mouse stand-in.
bool mouse_present_flag = false;
bool mouse_visible = false;
int mouse_x = 0, mouse_y = 0;        // 8-pixel units per cell
int buttons_down = 0;                // as of the last report
int buttons_pressed = 0;             // pressed since the previous poll
unsigned long long mouse_events = 0;  // clicks reported, to end waits

long long real_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void queue_key(int key) {
  if (queue_count == KEY_QUEUE_SIZE) {
    con_beep();  // full, as the PC's keyboard buffer beeps
    return;
  }
  key_queue[(queue_head + queue_count) % KEY_QUEUE_SIZE] = key;
  queue_count++;
}

int take_key() {
  int key = key_queue[queue_head];
  queue_head = (queue_head + 1) % KEY_QUEUE_SIZE;
  queue_count--;
  return key;
}

int button_bit(int button) { return button == 0 ? 1 : button == 2 ? 2 : button == 1 ? 4 : 0; }

void clamp_mouse() {
  if (mouse_x < 0) mouse_x = 0;
  if (mouse_y < 0) mouse_y = 0;
  if (mouse_x > (SCREEN_COLUMNS - 1) * 8) mouse_x = (SCREEN_COLUMNS - 1) * 8;
  if (mouse_y > (SCREEN_ROWS - 1) * 8) mouse_y = (SCREEN_ROWS - 1) * 8;
}

// Terminal cells become screen cells: a centred screen's origin is taken
// off. A press in the area around the screen is no click on the screen (the
// position stays at its nearest edge); a release anywhere still counts.
void mouse_report(const MouseReport &m) {
  int left = 0, top = 0;
  terminal_origin(&left, &top);
  int column = m.column - left, row = m.row - top;
  mouse_x = (column - 1) * 8;
  mouse_y = (row - 1) * 8;
  clamp_mouse();
  if (m.wheel || m.motion) return;
  bool outside = column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS;
  if (outside && m.press) return;
  if (m.button == 3) {  // legacy release: no telling which
    buttons_down = 0;
  } else if (m.press) {
    buttons_down |= button_bit(m.button);
    buttons_pressed |= button_bit(m.button);
  } else {
    buttons_down &= ~button_bit(m.button);
  }
  mouse_events++;
}

bool is_ctrl_candidate(int key) {
  return key == KEY_LEFT || key == KEY_RIGHT || key == KEY_HOME || key == KEY_END || key == KEY_PGUP ||
         key == KEY_PGDN;
}

// The Linux console sends the same bytes with and without Ctrl; its shift
// state says whether Ctrl is held now.
int linux_console_ctrl(int key) {
  if (!is_ctrl_candidate(key) || !terminal_is_linux_console()) return key;
  int fd = terminal_input_fd();
  if (fd < 0) return key;
  char state = TIOCL_SHIFT_STATE;
  if (ioctl(fd, TIOCLINUX, &state) != 0) return key;
  return (state & SHIFT_STATE_CTRL) ? key_with_ctrl(key) : key;
}

void handle(const Decoded &d) {
  switch (d.kind) {
    case DECODE_KEY:
      queue_key(linux_console_ctrl(d.key));
      break;
    case DECODE_MOUSE:
      mouse_report(d.mouse);
      break;
    case DECODE_UNMAPPED:
      con_beep();
      break;
    default:
      break;
  }
}

// Bytes from a terminal may still be the start of a sequence; bytes fed by
// tests are all there is.
bool escape_delay_over() {
  return terminal_input_fd() < 0 || real_ms() - last_input_ms >= ESCAPE_DELAY_MS;
}

void decode_pending(bool final) {
  decoder.utf8 = terminal_input_fd() < 0 || terminal_utf8();
  int pos = 0;
  while (pos < input_length) {
    Decoded d = decode_input(&decoder, input + pos, input_length - pos, final);
    if (d.kind == DECODE_NEED_MORE || d.length <= 0) break;
    handle(d);
    pos += d.length;
  }
  if (pos > 0) memmove(input, input + pos, static_cast<size_t>(input_length - pos));
  input_length -= pos;
  pending_resolved = final && input_length > 0;
}

void add_bytes(const unsigned char *bytes, size_t length) {
  while (length > 0) {
    if (input_length == INPUT_BUFFER_SIZE) {
      decode_pending(false);
      if (input_length == INPUT_BUFFER_SIZE) decode_pending(true);
      if (input_length == INPUT_BUFFER_SIZE) input_length = 0;  // one endless sequence: drop it
    }
    size_t room = static_cast<size_t>(INPUT_BUFFER_SIZE - input_length);
    size_t n = length < room ? length : room;
    memcpy(input + input_length, bytes, n);
    input_length += static_cast<int>(n);
    bytes += n;
    length -= n;
  }
  last_input_ms = real_ms();
  pending_resolved = false;
}

// Reads whatever the terminal has, without blocking.
void read_terminal() {
  int fd = terminal_input_fd();
  if (fd < 0) return;
  for (int rounds = 0; rounds < 64; rounds++) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) terminal_gone();
      return;
    }
    unsigned char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      terminal_gone();
      return;
    }
    // While the terminal is too small nothing can be seen: typing blind is
    // not taken as keys.
    if (terminal_too_small()) continue;
    add_bytes(buffer, static_cast<size_t>(n));
  }
}

void collect_input() {
  read_terminal();
  if (input_length > 0) decode_pending(false);
  if (input_length > 0 && !pending_resolved && escape_delay_over()) decode_pending(true);
}

// Blocks for up to `ms` (-1 forever) on the terminal and the self-pipe.
void block(int ms) {
  pollfd p[2];
  int n = 0;
  int tty = terminal_input_fd();
  if (tty >= 0) p[n++] = {tty, POLLIN, 0};
  int wake = signals_wake_fd();
  if (wake >= 0) p[n++] = {wake, POLLIN, 0};
  if (n == 0 && ms < 0) return;  // nothing could ever wake us
  poll(p, static_cast<nfds_t>(n), ms);
  signals_drain_wake();
}

}  // namespace

int keyboard_key_waiting() {
  collect_input();
  return queue_count > 0 ? 1 : 0;
}

int keyboard_wait(long timeout_ms) {
  long long start = real_ms();
  unsigned long long events_before = mouse_events;
  for (;;) {
    collect_input();
    if (queue_count > 0 || mouse_events != events_before || stop_signal_received()) return 1;
    if (terminal_input_fd() < 0) {
      // Memory backend: nothing more can arrive. A virtual clock moves on
      // by the time-out, a real one is waited out.
      if (timeout_ms > 0 && clock_is_virtual()) clock_advance_ms(timeout_ms);
      else if (timeout_ms > 0) block(static_cast<int>(timeout_ms));
      return stop_signal_received() ? 1 : 0;
    }
    console_present();
    long long now = real_ms();
    long long wait = -1;
    if (timeout_ms >= 0) {
      wait = start + timeout_ms - now;
      if (wait <= 0) return 0;
    }
    if (input_length > 0 && !pending_resolved) {
      long long escape_wait = last_input_ms + ESCAPE_DELAY_MS - now;
      if (escape_wait < 0) escape_wait = 0;
      if (wait < 0 || escape_wait < wait) wait = escape_wait;
    }
    block(static_cast<int>(wait > 1000000 ? 1000000 : wait));
  }
}

int keyboard_input_exhausted() {
  collect_input();
  return terminal_input_fd() < 0 && queue_count == 0 && input_length == 0 ? 1 : 0;
}

void (*memory_key_observer)(int key) = nullptr;

int keyboard_read() {
  for (;;) {
    collect_input();
    if (queue_count > 0) {
      int key = take_key();
      if (memory_key_observer && terminal_input_fd() < 0) memory_key_observer(key);
      return key;
    }
    if (stop_signal_received()) return 0;
    if (terminal_input_fd() < 0) return 0;  // memory backend: the queued input has run out
    keyboard_wait(-1);
  }
}

void keyboard_feed_bytes(const std::string &bytes) {
  add_bytes(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

void keyboard_queue_key(int key) { queue_key(key); }

void keyboard_clear() {
  queue_head = queue_count = 0;
  input_length = 0;
  pending_resolved = false;
  decoder.in_paste = false;
  buttons_down = buttons_pressed = 0;
}

int mouse_driver_reset() {
  mouse_visible = false;
  buttons_down = buttons_pressed = 0;
  mouse_x = SCREEN_COLUMNS / 2 * 8;  // the driver starts in the middle of the screen
  mouse_y = SCREEN_ROWS / 2 * 8;
  return mouse_present_flag ? 1 : 0;
}

void mouse_driver_show(bool visible) { mouse_visible = visible; }
bool mouse_driver_visible() { return mouse_visible; }

void mouse_driver_position(int *x_pixels, int *y_pixels) {
  if (x_pixels) *x_pixels = mouse_x;
  if (y_pixels) *y_pixels = mouse_y;
}

void mouse_driver_set_position(int x_pixels, int y_pixels) {
  mouse_x = x_pixels;
  mouse_y = y_pixels;
  clamp_mouse();
}

int mouse_driver_buttons() {
  if (!mouse_present_flag) return 0;
  collect_input();
  int bits = buttons_down | buttons_pressed;
  buttons_pressed = 0;
  return bits & 3;
}

void mouse_feed_click(int column, int row, int button) {
  MouseReport m{};
  m.button = button == 1 ? 2 : 0;
  m.column = column;
  m.row = row;
  m.press = true;
  mouse_report(m);
  m.press = false;
  mouse_report(m);
}

void mouse_set_present(bool present) { mouse_present_flag = present; }
