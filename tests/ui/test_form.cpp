// The form engine on the memory console: masks and editing keys, drawing,
// links, validation, F2, change callbacks, clicks, F6/Enter, robustness.
// The screen is captured while a form runs by a field's F10 action, or while
// an alert waits by a click on a capture zone that then queues the next keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/form.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"
#include "ui/windows.h"

namespace {

// Top left corner of the form window, counted from 1. Field places count from it: row 3, column 3
// is screen column 12, row 7.
constexpr int FORM_LEFT = 10, FORM_TOP = 5;

// A value buffer of n characters and its NUL, followed by guard bytes that
// the engine must never touch.
struct Value {
  // Holds the value, its NUL and the guard, so the width has to stay below 95 for a guard byte to
  // remain.
  char data[96];
  int n;
  Value(const char *initial, int width) : n(width) {
    memset(data, '#', sizeof data);
    memset(data, 0, (size_t)n + 1);
    // Copies at most n characters, so data[n] stays zero even when the initial text is longer. A
    // shorter text leaves zero bytes, not blanks, behind it.
    memcpy(data, initial, strnlen(initial, (size_t)n));
  }
  // Takes exactly n bytes, zero bytes included, so a value still padded with NULs does not compare
  // equal to one padded with blanks.
  std::string str() const { return std::string(data, (size_t)n); }
  // For n = 3 this checks the terminator in data[3] and then the guard bytes 4 to 95.
  bool intact() const {
    if (data[n] != 0) return false;
    for (size_t i = (size_t)n + 1; i < sizeof data; i++)
      if (data[i] != '#') return false;
    return true;
  }
};

using Capture = ScreenShot;
// Shots in the order they were taken. SetUp empties the list once per test, so a test that expects
// one shot per case clears it again itself.
std::vector<Capture> captures;
// Held back until the click, because a key already waiting in the queue would be read before the
// click is looked at.
std::vector<int> keys_after_capture;

// The parameter makes it fit a field's on_f10 callback; its default lets capture_zone call it
// without a context.
void capture(void * = nullptr) { captures.push_back(take_screen_shot(current_help_id ? current_help_id : "(null)")); }

void queue(std::initializer_list<int> keys) {
  for (int key : keys) keyboard_queue_key(key);
}

// Captures the screen, then queues what the test wants to happen next.
void capture_zone(void *, const char *, int, int, int) {
  capture();
  for (int key : keys_after_capture) keyboard_queue_key(key);
  // Emptied so that a later click on the zone does not queue the same keys again.
  keys_after_capture.clear();
}

// The next wait that finds no key waiting (an alert, typically) ends with a
// click that captures the screen and queues `then`.
void arm_capture(std::vector<int> then) {
  keys_after_capture = then;
  clock_advance_ms(400);  // past the pause after an earlier click
  // A single cell in the top right corner, outside the form window, which ends at column 70.
  add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
  // The click only waits here. Keys queued earlier are read first, so they must bring up the alert
  // before they run out.
  mouse_feed_click(80, 1, 0);
}

// The text carries the mask, and value must have room for form_input_count(text) characters and a
// NUL. Callbacks stay unset until a test assigns them.
FormField make_field(int row, int column, const char *text, char *value,
                     const char *help = "") {
  FormField f{};
  f.row = (int16_t)row;
  f.column = (int16_t)column;
  f.text = text;
  f.value = value;
  f.help_id = help;
  // Link 0 names the first field, so the zeroes of the initializer would send these keys there;
  // FIELD_STAY has to be set explicitly.
  f.link_left = f.link_right = f.link_up = f.link_down = FIELD_STAY;
  return f;
}

// Keeps only a pointer to the table, so the array must outlive the run. The table ends at an entry
// left unfilled, which is why the tests declare one field more than they fill.
FormScreen make_screen(FormField *fields) {
  FormScreen s{};
  s.left = FORM_LEFT;
  s.right = 70;
  s.top = FORM_TOP;
  s.bottom = 17;
  strcpy(s.title, "Test Form");
  s.scheme = 2;
  s.flag = 1;
  s.fields = fields;
  return s;
}

// Ctrl-Left and Ctrl-Right follow the left and right links, Up the up link, and Down and Tab both
// follow the down link. Numbers are indexes into the screen's field table.
void links(FormField &f, int left, int right, int up, int down) {
  f.link_left = (int16_t)left;
  f.link_right = (int16_t)right;
  f.link_up = (int16_t)up;
  f.link_down = (int16_t)down;
}

// Screen column and row of a field's text index 0.
int screen_column(const FormField &f) { return FORM_LEFT + f.column - 1; }
int screen_row(const FormField &f) { return FORM_TOP + f.row - 1; }

// Callback recorders.
int validate_calls = 0;
std::vector<int> validate_results;  // consumed in order; 1 once used up
std::vector<std::vector<int>> validate_then_keys;  // keys to queue per call
// The call number picks the answer: with results {0}, call 0 refuses and later calls return 1. To
// the form, 1 accepts, 0 refuses with an alert and -1 refuses silently.
int recorded_validate(void *, char *) {
  int call = validate_calls++;
  if (call < (int)validate_then_keys.size())
    for (int key : validate_then_keys[call]) keyboard_queue_key(key);
  return call < (int)validate_results.size() ? validate_results[call] : 1;
}

int changed_calls = 0;
// Keys that must not enter the queue before the form has noticed a change; the next call of
// recorded_changed releases them.
std::vector<int> keys_on_change;
void recorded_changed(void *) {
  changed_calls++;
  for (int key : keys_on_change) keyboard_queue_key(key);
  // Emptied so that a second change in the same run does not queue them again.
  keys_on_change.clear();
}
std::vector<std::string> after_change_values;
// Set this to the field's width before the run: the callback receives a bare pointer, and this
// count decides how many bytes are copied from it.
int after_change_width = 0;
void recorded_after_change(void *, char *value) {
  after_change_values.push_back(std::string(value, (size_t)after_change_width));
}

// What F2 chooses. Null and the empty string both mean that nothing was chosen.
const char *select_result = nullptr;
const char *recorded_select(void *) { return select_result; }

int accept_calls = 0;
std::vector<int> accept_results;
// Answers by call number, like recorded_validate: 0 sends the form back to its first field, and 1,
// also given once the list is used up, lets it end.
int recorded_accept(void *) {
  int call = accept_calls++;
  return call < (int)accept_results.size() ? accept_results[call] : 1;
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    // With the clock frozen, the tests step past the pause between clicks themselves, through
    // clock_advance_ms.
    clock_frozen = 1;
    // Insert mode outlives a form, so one left on by an earlier test would change what typing does
    // here.
    insert_mode = 0;
    // Mode 1 is the default for these tests: Enter moves to the next field and F6 accepts the
    // form.
    set_enter_mode(1);
    captures.clear();
    keys_after_capture.clear();
    validate_calls = changed_calls = accept_calls = 0;
    validate_results.clear();
    validate_then_keys.clear();
    keys_on_change.clear();
    after_change_values.clear();
    accept_results.clear();
    select_result = nullptr;
  }
  void TearDown() override {
    stop_memory_screen();
    // Put back here as well as in SetUp, because tests outside this fixture share these globals
    // and do not run its SetUp.
    insert_mode = 0;
    set_enter_mode(1);
  }
};

// --- Typing into one field ------------------------------------------------

struct TypingCase {
  const char *name;
  const char *text;
  // Non-zero makes a character typed as the very first key replace the whole value instead of one
  // position.
  int clear_on_type;
  const char *initial;  // may be shorter than the field (NUL-padded)
  std::vector<int> keys;
  // Compared over the full width, so the trailing blanks count.
  const char *expected;
  // Beeps expected during this run alone; a refused character gives one.
  int beeps;
};

// Ctrl with a letter arrives as the letter's place in the alphabet, so Ctrl-D is 4.
const int INS = KEY_INS, R = KEY_RIGHT, L = KEY_LEFT, BS = KEY_BACKSPACE, CTRL_D = 4;

// Two rows traced. With clear_on_type, x on "   7.50" is refused by # with a beep but uses up the
// first key, so 8 overwrites position 0 alone and leaves "8  7.50". In "[_|_]", a goes to position
// 0, b is refused on position 1, Right moves to position 2 and c completes "a c".
const TypingCase TYPING_CASES[] = {
    {"date digits skip the slashes", "on date: [##/##/##]", 0, "      ",
     {'1', '2', '3', '4', '5', '6'}, "123456", 0},
    {"blank in # stores 0", "Priority        : [#]", 0, "5", {' '}, "0", 0},
    {"# refuses a letter", "Priority        : [#]", 0, "5", {'a'}, "5", 1},
    {"^ stores upper case", "St: [^^]", 0, "  ", {'t', 'x'}, "TX", 0},
    {"| refuses every key, the cursor passes it", "[_|_]", 0, "   ", {'a', 'b', R, 'c'},
     "a c", 1},
    {"~ stores the character", "Pw: [~~~]", 0, "", {'x', 'y', 'z'}, "xyz", 0},
    {"control code refused", "[___]", 0, "abc", {1}, "abc", 1},
    {"clear_on_type: first character replaces", "Hrs: [_______]", 1, "   7.50", {'8'},
     "8      ", 0},
    {"clear_on_type: cursor key first overwrites one", "Hrs: [_______]", 1, "   7.50",
     {R, R, R, '9'}, "   9.50", 0},
    {"clear_on_type: a refused first key still counts", "Hrs: [#######]", 1, "   7.50",
     {'x', '8'}, "8  7.50", 1},
    {"insert pushes the last character out", "[_____]", 0, "ABCDE", {INS, 'X'}, "XABCD", 0},
    {"insert in the middle", "[_____]", 0, "AB", {R, INS, 'X'}, "AXB  ", 0},
    {"End after a five-letter name", "Name: [____________]", 0, "ALICE", {KEY_END, 'X'},
     "ALICEX      ", 0},
    {"End in a full field", "Name: [____________]", 0, "ABCDEFGHIJKL", {KEY_END, 'X'},
     "ABCDEFGHIJKX", 0},
    {"End in a blank field", "Name: [____________]", 0, "", {R, R, KEY_END, 'X'},
     "X           ", 0},
    {"Home", "[___]", 0, "ABC", {R, R, KEY_HOME, 'X'}, "XBC", 0},
    {"Right stays on the last position", "[___]", 0, "", {R, R, R, R, R, 'Z'}, "  Z", 0},
    {"typing on the last position stays there", "[__]", 0, "", {'A', 'B', 'C'}, "AC", 0},
    {"Left stays on the first position", "[___]", 0, "ABC", {L, L, 'Q'}, "QBC", 0},
    {"Backspace deletes left of the cursor", "[____]", 0, "ABCD", {R, R, BS}, "ACD ", 0},
    {"Backspace on the first position does nothing", "[____]", 0, "ABCD", {BS}, "ABCD", 0},
    {"Del deletes under the cursor", "[____]", 0, "ABCD", {R, KEY_DEL}, "ACD ", 0},
    {"Ctrl-D deletes a word and its blank", "[_________]", 0, "ONE TWO", {CTRL_D},
     "TWO      ", 0},
    {"Ctrl-D deletes a run of blanks", "[____]", 0, "  AB", {CTRL_D}, "AB  ", 0},
    {"Ctrl-D on an empty field", "[____]", 0, "", {CTRL_D}, "    ", 0},
    {"Ctrl-D on the last word", "[_____]", 0, "A  BC", {R, R, R, CTRL_D}, "A    ", 0},
    {"a short value counts as blanks", "[_____]", 0, "AB", {KEY_END, 'X'}, "ABX  ", 0},
};

TEST_F(FormTest, TypingTable) {
  for (const TypingCase &c : TYPING_CASES) {
    SCOPED_TRACE(c.name);
    // Rows with INS leave insert mode on, so it is switched off before each row.
    insert_mode = 0;
    // The mask sets the buffer's size: "on date: [##/##/##]" has six input positions, because the
    // slashes are shown but not stored.
    Value v(c.initial, form_input_count(c.text));
    FormField fields[2] = {make_field(3, 3, c.text, v.data)};
    fields[0].clear_on_type = (int16_t)c.clear_on_type;
    FormScreen screen = make_screen(fields);
    for (int key : c.keys) keyboard_queue_key(key);
    // Esc ends the run without validation or an accept check and leaves the buffer as typed, so
    // the row sees the editing alone.
    keyboard_queue_key(KEY_ESC);
    // The console's count keeps running from row to row, so the difference is compared.
    int beeps = console_beep_count();
    EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
    EXPECT_EQ(v.str(), c.expected);
    EXPECT_EQ(console_beep_count() - beeps, c.beeps);
    EXPECT_TRUE(v.intact());
    EXPECT_EQ(top_window, nullptr);
  }
}

TEST_F(FormTest, ClearBlanksEveryValue) {
  Value a("ABC", 3), b("12", 2);
  FormField fields[3] = {make_field(3, 3, "[___]", a.data), make_field(4, 3, "[##]", b.data)};
  FormScreen screen = make_screen(fields);
  queue({KEY_ESC});
  // The second argument 1 asks for cleared values. Esc is the only key, so the blanks come from
  // opening the form, and they are blanks rather than zero bytes.
  EXPECT_EQ(run_form(&screen, 1), KEY_ESC);
  EXPECT_EQ(a.str(), "   ");
  EXPECT_EQ(b.str(), "  ");
  EXPECT_TRUE(a.intact());
  EXPECT_TRUE(b.intact());
}

// --- Drawing ----------------------------------------------------------------

TEST_F(FormTest, DrawsValuesDotsMasksAndTheEditedField) {
  // None of the values fills its field: the positions behind them hold zero bytes, which the form
  // is expected to show as dots.
  Value name("BOB", 12), pw("ab", 4), date("0314", 6);
  FormField fields[4] = {make_field(3, 3, "Name: [____________]", name.data, "h0"),
                         make_field(4, 3, "Pw: [~~~~]", pw.data, "h1"),
                         make_field(5, 3, "on date: [##/##/##]", date.data, "h2")};
  links(fields[0], 0, 0, 0, 1);
  links(fields[1], 1, 1, 0, 2);
  // This also reaches the unfilled last entry; an F10 action alone does not make it a field.
  for (FormField &f : fields) f.on_f10 = capture;
  FormScreen screen = make_screen(fields);
  // Taken before the form opens, to show at the end that closing it restores each cell, character
  // and colour alike.
  std::vector<uint16_t> before(video_buffer, video_buffer + SCREEN_CELLS);
  queue({KEY_F10, KEY_TAB, KEY_F10, KEY_ESC});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  ASSERT_EQ(captures.size(), 2u);

  // The three attributes share background 5 and differ in the foreground digit.
  const int edited = 0x5E, data = 0x5B, dots = 0x57;  // scheme 2: columns 4, 5; grey dots
  const Capture &first = captures[0];
  // The three fields start in column 3, so one screen column serves them all. The first input
  // position lies 7 further right after "Name: [" and 5 further after "Pw: [".
  int col = screen_column(fields[0]);
  EXPECT_EQ(first.text(col, screen_row(fields[0]), 20), "Name: [BOB.........]");
  EXPECT_EQ(first.attr(col + 7, screen_row(fields[0])), edited);
  // BOB takes offsets 7 to 9, so offset 10 is the first unused position.
  EXPECT_EQ(first.attr(col + 10, screen_row(fields[0])), dots);
  EXPECT_EQ(first.text(col, screen_row(fields[1]), 10), "Pw: [**..]");
  EXPECT_EQ(first.attr(col + 5, screen_row(fields[1])), data);
  EXPECT_EQ(first.attr(col + 7, screen_row(fields[1])), dots);
  EXPECT_EQ(first.text(col, screen_row(fields[2]), 19), "on date: [03/14/..]");
  EXPECT_TRUE(first.shows("Test Form"));
  EXPECT_EQ(first.cursor_column, col + 7);
  EXPECT_EQ(first.cursor_row, screen_row(fields[0]));
  EXPECT_EQ(first.cursor_shape, CURSOR_NORMAL);
  EXPECT_EQ(first.help, "h0");

  const Capture &second = captures[1];
  // After Tab the name field has gone back to the ordinary data colour, and the password field has
  // taken over the edited one.
  EXPECT_EQ(second.attr(col + 7, screen_row(fields[0])), data);
  EXPECT_EQ(second.attr(col + 5, screen_row(fields[1])), edited);
  EXPECT_EQ(second.cursor_column, col + 5);
  EXPECT_EQ(second.cursor_row, screen_row(fields[1]));
  EXPECT_EQ(second.help, "h1");

  EXPECT_EQ(std::vector<uint16_t>(video_buffer, video_buffer + SCREEN_CELLS), before);
  EXPECT_EQ(explode, 0);
  EXPECT_EQ(current_help_id, nullptr);
}

TEST_F(FormTest, InsertModeShapesTheCursorAndLastsFromFormToForm) {
  Value v("", 5);
  FormField fields[2] = {make_field(3, 3, "[_____]", v.data)};
  fields[0].on_f10 = capture;
  FormScreen screen = make_screen(fields);
  queue({KEY_INS, KEY_F10, KEY_ESC});
  run_form(&screen, 0);
  EXPECT_EQ(insert_mode, 1);
  // F10 comes before Ins here, so the first shot of this run shows the mode carried over from the
  // run before.
  queue({KEY_F10, KEY_INS, KEY_F10, KEY_ESC});
  run_form(&screen, 0);
  ASSERT_EQ(captures.size(), 3u);
  EXPECT_EQ(captures[0].cursor_shape, CURSOR_INSERT);
  EXPECT_EQ(captures[1].cursor_shape, CURSOR_INSERT);
  EXPECT_EQ(captures[2].cursor_shape, CURSOR_NORMAL);
  EXPECT_EQ(insert_mode, 0);
}

// --- Links and ending keys ------------------------------------------------

TEST_F(FormTest, LinksOfTheTaskFormShape) {
  // Row i holds the left, right, up and down targets of field i. Up and down form a ring: field 0
  // goes up to 11, and field 11 goes down to 0.
  static const int16_t LINKS[12][4] = {{0, 1, 11, 1}, {0, 1, 0, 2},   {2, 3, 1, 3},
                                       {2, 3, 2, 4},  {4, 5, 3, 5},   {4, 5, 4, 6},
                                       {6, 7, 5, 7},  {6, 7, 6, 8},   {8, 9, 7, 9},
                                       {8, 9, 8, 10}, {10, 10, 9, 11}, {11, 11, 10, 0}};
  static const char *const HELP[12] = {"h0", "h1", "h2", "h3", "h4",  "h5",
                                       "h6", "h7", "h8", "h9", "h10", "h11"};
  // Built at full size before the fields take addresses, because a vector that grew later would
  // move the buffers.
  std::vector<Value> values(12, Value("", 3));
  FormField fields[13] = {};
  for (int i = 0; i < 12; i++) {
    // Nine fields stand in the first column and three in a second one, 30 further right: field 10
    // gets row 3, column 33.
    fields[i] = make_field(2 + i % 9, 3 + 30 * (i / 9), "[___]", values[i].data, HELP[i]);
    links(fields[i], LINKS[i][0], LINKS[i][1], LINKS[i][2], LINKS[i][3]);
    fields[i].on_f10 = capture;
  }
  FormScreen screen = make_screen(fields);
  struct Step {
    int key;
    const char *lands_on;
  };
  // Each step starts from the field where the one before it landed, so a step inserted here
  // changes the start of those after it.
  const Step steps[] = {
      {KEY_ENTER, "h1"},       // f6_accepts: Enter moves on
      {KEY_CTRL_LEFT, "h0"},  {KEY_UP, "h11"},     {KEY_CTRL_RIGHT, "h11"},
      {KEY_DOWN, "h0"},       {KEY_CTRL_END, "h11"}, {KEY_UP, "h10"},
      {KEY_CTRL_RIGHT, "h10"}, {KEY_TAB, "h11"},   {KEY_CTRL_HOME, "h0"},
      {KEY_TAB, "h1"},        {KEY_TAB, "h2"},     {KEY_CTRL_RIGHT, "h3"},
      {KEY_UP, "h2"},
  };
  // This F10 records the starting field, and one more follows each step, so capture i + 1 shows
  // where step i landed: 14 steps give 15 captures.
  keyboard_queue_key(KEY_F10);
  for (const Step &s : steps) queue({s.key, KEY_F10});
  keyboard_queue_key(KEY_F6);
  // In this mode F6 accepts the form but is reported as Enter, so callers see one accepting key.
  EXPECT_EQ(run_form(&screen, 0), KEY_ENTER);
  ASSERT_EQ(captures.size(), std::size(steps) + 1);
  EXPECT_EQ(captures[0].help, "h0");
  for (size_t i = 0; i < std::size(steps); i++)
    EXPECT_EQ(captures[i + 1].help, steps[i].lands_on) << "step " << i;
}

// In mode 1 Enter moves on and F6 ends the form as KEY_ENTER. In mode 0 Enter ends the form, while
// F6 and PgDn end it and come back as themselves.
TEST_F(FormTest, EnterAndF6PerEnterMode) {
  struct Case {
    int f6;
    std::vector<int> keys;
    int ends_with;
    const char *second;
  };
  const Case cases[] = {
      {1, {'a', KEY_ENTER, 'b', KEY_F6}, KEY_ENTER, "b  "},
      {0, {'a', KEY_ENTER, 'b'}, KEY_ENTER, "   "},
      {0, {'a', KEY_F6}, KEY_F6, "   "},
      {0, {'a', KEY_PGDN}, KEY_PGDN, "   "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.f6);
    set_enter_mode(c.f6);
    EXPECT_EQ(f6_accepts, c.f6);
    Value a("   ", 3), b("   ", 3);
    FormField fields[3] = {make_field(3, 3, "[___]", a.data), make_field(4, 3, "[___]", b.data)};
    links(fields[0], 0, 1, 0, 1);
    FormScreen screen = make_screen(fields);
    for (int key : c.keys) keyboard_queue_key(key);
    EXPECT_EQ(run_form(&screen, 0), c.ends_with);
    EXPECT_EQ(a.str(), "a  ");
    EXPECT_EQ(b.str(), c.second);
    // In mode 0 the b behind Enter is never read; left in the queue, it would be typed into the
    // next case's form.
    keyboard_clear();
  }
}

// A field whose links all stay has nowhere to go, so a key that would leave it ends the form and
// is returned.
TEST_F(FormTest, SingleFieldEndsOnTabUpDownAndValidatesTwice) {
  for (int key : {KEY_TAB, KEY_UP, KEY_DOWN, KEY_ENTER}) {
    SCOPED_TRACE(key);
    validate_calls = 0;
    Value v("", 3);
    FormField fields[2] = {make_field(3, 3, "[___]", v.data)};
    fields[0].validate = recorded_validate;
    FormScreen screen = make_screen(fields);
    queue({'x', key});
    // f6_accepts: Enter arrives as Down.
    EXPECT_EQ(run_form(&screen, 0), key == KEY_ENTER ? KEY_DOWN : key);
    EXPECT_EQ(validate_calls, 2);  // on leaving, and once more for FIELD_STAY
    EXPECT_EQ(v.str(), "x  ");
  }
}

TEST_F(FormTest, FinishLinkEndsAtOnceAndNegativeSideLinksDoNothing) {
  Value v("", 3);
  FormField fields[2] = {make_field(3, 3, "[___]", v.data)};
  // FIELD_FINISH makes Down end the form straight away, without the second validation that
  // FIELD_STAY brings. The -1 on both sides gives Ctrl-Left and Ctrl-Right no target.
  links(fields[0], -1, -1, FIELD_STAY, FIELD_FINISH);
  fields[0].validate = recorded_validate;
  FormScreen screen = make_screen(fields);
  queue({'x', KEY_CTRL_LEFT, KEY_CTRL_RIGHT, 'y', KEY_DOWN});
  EXPECT_EQ(run_form(&screen, 0), KEY_DOWN);
  EXPECT_EQ(validate_calls, 1);  // only on Down: the side keys never left the field
  // The y replaces the x, because the cursor is back on the first position by the time y is typed.
  EXPECT_EQ(v.str(), "y  ");
}

// --- Validation and accept checks --------------------------------------------

TEST_F(FormTest, InvalidEntryAlertKeepsTheField) {
  struct Case {
    bool has_select;
    const char *message;
  };
  for (const Case &c : {Case{false, "  Invalid Entry  "},
                        Case{true, "Invalid Entry - Re-enter or hit F2 for Menu"}}) {
    SCOPED_TRACE(c.message);
    captures.clear();
    validate_calls = 0;
    // One refusal, for the first Tab; the second Tab finds the list used up and is accepted.
    validate_results = {0};
    Value a("", 3), b("", 3);
    FormField fields[3] = {make_field(3, 3, "[___]", a.data), make_field(4, 3, "[___]", b.data)};
    links(fields[0], 0, 1, 0, 1);
    fields[0].validate = recorded_validate;
    // The alert points to the F2 menu only when the field has a select function.
    if (c.has_select) fields[0].select = recorded_select;
    FormScreen screen = make_screen(fields);
    // After a and Tab the queue is empty, so the alert stays until the click. The click queues the
    // rest: b replaces a, Tab now passes, and c lands in the second field.
    queue({'a', KEY_TAB});
    arm_capture({'b', KEY_TAB, 'c', KEY_ESC});  // the alert waits on the click
    EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_TRUE(captures[0].shows(c.message));
    EXPECT_TRUE(captures[0].shows("Alert"));
    EXPECT_EQ(validate_calls, 2);
    EXPECT_EQ(a.str(), "b  ");  // back in the field, cursor on its start
    EXPECT_EQ(b.str(), "c  ");
  }
}

TEST_F(FormTest, RefusedWithoutMessageKeepsTheFieldSilently) {
  // -1 refuses without an alert, so the keys can be queued in one go with no click to end a
  // message.
  validate_results = {-1};
  Value a("", 3), b("", 3);
  FormField fields[3] = {make_field(3, 3, "[___]", a.data), make_field(4, 3, "[___]", b.data)};
  links(fields[0], 0, 1, 0, 1);
  fields[0].validate = recorded_validate;
  FormScreen screen = make_screen(fields);
  queue({'a', KEY_TAB, 'b', KEY_TAB, 'c', KEY_ESC});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  EXPECT_EQ(a.str(), "b  ");  // no alert took the 'b'
  EXPECT_EQ(b.str(), "c  ");
}

TEST_F(FormTest, EscReturnsAtOnceWithBuffersAsTyped) {
  // These answers and the accept result would refuse, so a check made on Esc could not go
  // unnoticed.
  validate_results = {-1, -1};
  accept_results = {0};
  Value a("OLD", 3), b("", 3);
  FormField fields[3] = {make_field(3, 3, "[___]", a.data), make_field(4, 3, "[___]", b.data)};
  links(fields[0], 0, 1, 0, 1);
  fields[1].validate = recorded_validate;
  FormScreen screen = make_screen(fields);
  screen.accept_check = recorded_accept;
  // The keys behind the first Esc are there to be left unread: if the form went on, y would show
  // up in a value.
  queue({'n', KEY_TAB, 'x', KEY_ESC, 'y', KEY_ESC});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  // Without clear_on_type the n overwrites one position and keeps the rest of OLD.
  EXPECT_EQ(a.str(), "nLD");
  EXPECT_EQ(b.str(), "x  ");
  EXPECT_EQ(validate_calls, 0);
  EXPECT_EQ(accept_calls, 0);
}

TEST_F(FormTest, RefusedAcceptCheckSendsBackToTheFirstField) {
  accept_results = {0, 1};
  Value a("", 3), b("", 3);
  FormField fields[3] = {make_field(3, 3, "[___]", a.data, "h0"),
                         make_field(4, 3, "[___]", b.data, "h1")};
  links(fields[0], 0, 1, 0, 1);
  for (FormField &f : fields) f.on_f10 = capture;
  FormScreen screen = make_screen(fields);
  screen.accept_check = recorded_accept;
  // The first F6 is pressed in the second field and refused. F10 then records h0, and a goes into
  // the first field, while the b typed earlier is kept.
  queue({KEY_TAB, 'b', KEY_F6, KEY_F10, 'a', KEY_F6});
  EXPECT_EQ(run_form(&screen, 0), KEY_ENTER);
  EXPECT_EQ(accept_calls, 2);
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].help, "h0");
  EXPECT_EQ(a.str(), "a  ");
  EXPECT_EQ(b.str(), "b  ");
}

// --- F2 and change callbacks -------------------------------------------------

TEST_F(FormTest, F2WithoutSelectFunctionAlerts) {
  Value v("", 3);
  FormField fields[2] = {make_field(3, 3, "[___]", v.data)};
  FormScreen screen = make_screen(fields);
  queue({KEY_F2});
  // The click queues z, so it reaches the field after the alert has closed and cannot be taken as
  // the key that ends it.
  arm_capture({'z', KEY_ESC});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_TRUE(captures[0].shows("Select Menu Not Available For This Field"));
  EXPECT_EQ(v.str(), "z  ");
}

TEST_F(FormTest, F2SelectionFillsTheFieldWithinItsWidth) {
  struct Case {
    const char *chosen;
    const char *expected;
    int changes;
  };
  // The 26 letters are cut to the field's 12 positions. With no choice OLD stays; its zero bytes
  // become blanks, and that alone does not count as a change.
  const Case cases[] = {
      {"SMITH", "SMITH       ", 1},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKL", 1},
      {"", "OLD         ", 0},
      {nullptr, "OLD         ", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    changed_calls = 0;
    after_change_values.clear();
    select_result = c.chosen;
    Value v("OLD", 12);
    after_change_width = 12;
    FormField fields[2] = {make_field(3, 3, "Name: [____________]", v.data)};
    fields[0].select = recorded_select;
    fields[0].changed = recorded_changed;
    fields[0].after_change = recorded_after_change;
    FormScreen screen = make_screen(fields);
    queue({KEY_F2, KEY_ESC});
    EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
    EXPECT_EQ(v.str(), c.expected);
    EXPECT_TRUE(v.intact());
    EXPECT_EQ(changed_calls, c.changes);
    // ASSERT stops the test on a wrong count, before element 0 of a possibly empty list is read
    // below.
    ASSERT_EQ((int)after_change_values.size(), c.changes);
    if (c.changes) {
      EXPECT_EQ(after_change_values[0], c.expected);
    }
  }
}

TEST_F(FormTest, ChangeCallbacksOnlyWhenTheValueChanged) {
  Value a("AB", 3), b("", 3);
  after_change_width = 3;
  FormField fields[3] = {make_field(3, 3, "[___]", a.data), make_field(4, 3, "[___]", b.data)};
  links(fields[0], 0, 1, 0, 1);
  // The up link leads back to the first field, so one run can leave that field three times.
  links(fields[1], 0, 1, 0, FIELD_STAY);
  fields[0].changed = recorded_changed;
  fields[0].after_change = recorded_after_change;
  FormScreen screen = make_screen(fields);
  // Left unchanged, then typed over with the same letter, then changed.
  queue({KEY_TAB, KEY_UP, 'A', KEY_TAB, KEY_UP, 'q', KEY_TAB, KEY_ESC});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  EXPECT_EQ(changed_calls, 1);
  ASSERT_EQ(after_change_values.size(), 1u);
  // Each return puts the cursor on the first position, so q replaces the A and the B stays.
  EXPECT_EQ(after_change_values[0], "qB ");
}

// Every callback of one run gets the context its caller handed to run_form.
std::vector<std::pair<std::string, void *>> contexts_seen;
void note_context(const char *callback, void *context) { contexts_seen.push_back({callback, context}); }

TEST_F(FormTest, EveryCallbackGetsTheRunsContext) {
  // The fixture's SetUp does not reset this list, so the test does.
  contexts_seen.clear();
  Value v("", 3);
  FormField fields[2] = {make_field(3, 3, "[___]", v.data)};
  // These lambdas capture nothing, so run_state can reach them only through the context argument.
  fields[0].validate = [](void *c, char *) { note_context("validate", c); return 1; };
  fields[0].select = [](void *c) { note_context("select", c); return "AB"; };
  fields[0].changed = [](void *c) { note_context("changed", c); };
  fields[0].after_change = [](void *c, char *) { note_context("after_change", c); };
  fields[0].on_f10 = [](void *c) { note_context("on_f10", c); };
  FormScreen screen = make_screen(fields);
  screen.on_open = [](void *c) { note_context("on_open", c); };
  screen.accept_check = [](void *c) { note_context("accept_check", c); return 1; };
  // Only its address matters, as the mark to look for in each callback.
  int run_state = 0;
  // F10 runs on_f10; F2 picks AB, which brings changed and then after_change; F6 validates the
  // field before it asks accept_check.
  queue({KEY_F10, KEY_F2, KEY_F6});
  EXPECT_EQ(run_form(&screen, 0, &run_state), KEY_ENTER);
  std::vector<std::string> order;
  for (const auto &[callback, context] : contexts_seen) {
    order.push_back(callback);
    EXPECT_EQ(context, &run_state) << callback;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"on_open", "on_f10", "select", "changed", "after_change", "validate",
                                             "accept_check"}));
}

// --- Mouse -------------------------------------------------------------------

TEST_F(FormTest, ClickOnAnotherFieldValidatesFirst) {
  struct Case {
    int valid;
    int click_offset;  // from the start of the clicked field's text
  };
  const char *b_text = "B: [___]";
  // Offsets 0 and 7 are the first and last characters of "B: [___]", so a click on the label or
  // the bracket counts as well as one on an input position.
  for (const Case &c : {Case{1, 0}, Case{1, 7}, Case{0, 3}}) {
    SCOPED_TRACE(c.valid * 100 + c.click_offset);
    validate_calls = changed_calls = 0;
    validate_results = {c.valid};
    Value a("   ", 3), b("   ", 3);
    FormField fields[3] = {make_field(3, 3, "A: [___]", a.data), make_field(5, 3, b_text, b.data)};
    fields[0].validate = recorded_validate;
    fields[0].changed = recorded_changed;
    FormScreen screen = make_screen(fields);
    // 'x' changes field A; the click is seen once no key waits; the change
    // check on the click queues what follows (an alert takes the blank).
    queue({'x'});
    clock_advance_ms(400);
    mouse_feed_click(screen_column(fields[1]) + c.click_offset, screen_row(fields[1]), 0);
    // Queued up front, these would be read before the click, and x would not be the last key typed
    // into A.
    keys_on_change = {' ', 'y', KEY_ESC};
    EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
    EXPECT_EQ(validate_calls, 1);
    if (c.valid) {
      EXPECT_EQ(changed_calls, 1);
      EXPECT_EQ(a.str(), "x  ");
      EXPECT_EQ(b.str(), " y ");  // the blank and the y typed into B
    } else {
      // The click was lost, the alert took the blank, y went into A.
      EXPECT_EQ(changed_calls, 2);
      // The first change call emptied keys_on_change, so the second one queued nothing more.
      EXPECT_EQ(a.str(), "y  ");
      EXPECT_EQ(b.str(), "   ");
    }
    keyboard_clear();
  }
}

// --- Robustness ------------------------------------------------------------------

TEST_F(FormTest, EmptyTableReturnsAtOnce) {
  // The single zeroed entry is the end mark, so this table holds no fields; a null table, tried
  // below, is treated alike.
  FormField fields[1] = {};
  FormScreen screen = make_screen(fields);
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  EXPECT_EQ(top_window, nullptr);
  screen.fields = nullptr;
  EXPECT_EQ(run_form(&screen, 1), KEY_ESC);
  EXPECT_EQ(edit_field(0), KEY_ESC);  // no loop running
}

TEST_F(FormTest, FieldWithoutInputPositionsIsSkipped) {
  Value v("", 3);
  // Both entries may share one buffer because the label has no input positions, so nothing is
  // typed through it.
  FormField fields[3] = {make_field(2, 3, "Just a label", v.data),
                         make_field(3, 3, "[___]", v.data)};
  // Each link points at the label, so each move tries to enter a field that cannot be edited and
  // has to come back to the input field.
  links(fields[1], 0, 0, 0, 0);
  FormScreen screen = make_screen(fields);
  fields[1].on_f10 = capture;
  // Up, Ctrl-Home and Ctrl-Left each end at the start of the input field. Right then moves to
  // position 1, so y follows x and the value is "xy ".
  queue({'x', KEY_UP, KEY_CTRL_HOME, KEY_CTRL_LEFT, KEY_RIGHT, 'y', KEY_F10, KEY_ESC});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  EXPECT_EQ(v.str(), "xy ");
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_TRUE(captures[0].shows("Just a label"));
  EXPECT_TRUE(v.intact());
}

TEST_F(FormTest, StopSignalEndsTheFormEvenWhenNothingIsAccepted) {
  // Refusals are lined up for both checks, so a form that still waited for approval while stopping
  // could not end here.
  accept_results = {0, 0, 0};
  validate_results = {0, 0, 0};
  Value v("", 3);
  FormField fields[2] = {make_field(3, 3, "[___]", v.data)};
  fields[0].validate = recorded_validate;
  FormScreen screen = make_screen(fields);
  screen.accept_check = recorded_accept;
  // Set before the run, so the form ends with the queued a never stored; the value holds blanks in
  // place of its zero bytes.
  shutdown_requested = 1;
  queue({'a', KEY_TAB});
  EXPECT_EQ(run_form(&screen, 0), KEY_ESC);
  EXPECT_EQ(v.str(), "   ");
  EXPECT_EQ(top_window, nullptr);
}

}  // namespace
