// The key-help lines of row 25 and their mouse zones. The zone columns are
// fixed numbers matching the centred texts, not computed from them.
#include "ui/key_help.h"

#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"

// Draws the row of key names at the bottom of the screen and makes the names clickable. A table
// holds two variants of the line for each mode, and set_key_help picks one by mouse presence or by
// f6_accepts, shows its text and registers its zones. key_help_mode keeps the last mode drawn, so
// a caller that covered the row can ask for it again with KEY_HELP_NONE. A change of f6_accepts
// shows up at the next call of set_key_help.
int key_help_mode = KEY_HELP_NONE;
int f6_accepts = 1;

namespace {

// Both columns are inclusive. A zone takes in the comma after its label but not the blank that
// follows, so neighbouring zones do not touch.
struct KeyHelpZone {
  int16_t first, last;  // columns on row 25
  int16_t key;
  bool repeat;          // scroll arrows: clickable again after one tick
};

// The control code a terminal sends for Ctrl-K, K being the 11th letter.
constexpr int16_t CTRL_K = 11;
// The browser's mouse line uses all 15, so a further label there needs a larger value.
constexpr int MAX_ZONES = 15;

// zone_count must match the zones listed: the array's unused entries are zero, so a larger count
// would register empty zones, and a smaller one would leave the last labels dead.
struct KeyHelpLine {
  const char *text;
  KeyHelpZone zones[MAX_ZONES];
  int zone_count;
};

struct KeyHelpEntry {
  int mode;
  // Texts by situation: [0] without a mouse or with Enter accepting,
  // [1] with a mouse or with F6 accepting. Modes without variants repeat it.
  KeyHelpLine line[2];
  bool varies_by_mouse;  // else by f6_accepts
};

// Changing a text moves its centred start, so its zones must be worked out again. The form line
// with Enter has 73 characters and starts at (81 - 73) / 2 = 4, which puts "<F1> Help," at 4 to
// 13. With F6 it has 70 and starts at 5, which moves the first zone to 5 to 14.
const KeyHelpEntry KEY_HELP_LINES[] = {
    {KEY_HELP_BROWSER,
     {{"<Ctrl K> Aux, <Enter> Select, <F1> Help, <F8> Dial, <F10> Memo, <Esc> Exit", {}, 0},
      {"Help, Aux, Tag, Up, Dn, PgUp, PgDn, Top, End, Mdfy, Dial, Memo, Add, Del, Quit",
       {{1, 5, KEY_F1, false},      {7, 10, CTRL_K, false},    {12, 15, 'T', false},
        {17, 19, KEY_UP, true},     {21, 23, KEY_DOWN, true},  {25, 29, KEY_PGUP, false},
        {31, 35, KEY_PGDN, false},  {37, 40, KEY_HOME, false}, {42, 45, KEY_END, false},
        {47, 51, KEY_ENTER, false}, {53, 57, KEY_F8, false},   {59, 63, KEY_F10, false},
        {65, 68, KEY_INS, false},   {70, 73, KEY_DEL, false},  {75, 78, KEY_ESC, false}},
       15}},
     true},
    {KEY_HELP_FORM,
     {{"<F1> Help, <F2> Select, <F8> Dial, <F10> Memo, <Enter> Accept, <ESC> Quit",
       {{4, 13, KEY_F1, false},
        {15, 26, KEY_F2, false},
        {28, 37, KEY_F8, false},
        {39, 49, KEY_F10, false},
        {51, 65, KEY_ENTER, false},
        {67, 76, KEY_ESC, false}},
       6},
      {"<F1> Help, <F2> Select, <F8> Dial, <F10> Memo, <F6> Accept, <ESC> Quit",
       {{5, 14, KEY_F1, false},
        {16, 27, KEY_F2, false},
        {29, 38, KEY_F8, false},
        {40, 50, KEY_F10, false},
        {52, 63, KEY_F6, false},
        {65, 74, KEY_ESC, false}},
       6}},
     false},
    {KEY_HELP_MENU,
     {{"<Enter> Select, <F1> Help", {{28, 42, KEY_ENTER, false}, {44, 52, KEY_F1, false}}, 2},
      {"<Enter> Select, <F1> Help", {{28, 42, KEY_ENTER, false}, {44, 52, KEY_F1, false}}, 2}},
     true},
    {KEY_HELP_AUX,
     {{"Hit Key or Select With Mouse (ESC to exit)", {}, 0},
      {"Hit Key or Select With Mouse (ESC to exit)", {}, 0}},
     true},
    {KEY_HELP_MEMO,
     {{"<F1> Help, <ESC> Quit", {{30, 39, KEY_F1, false}, {41, 50, KEY_ESC, false}}, 2},
      {"<F1> Help, <ESC> Quit", {{30, 39, KEY_F1, false}, {41, 50, KEY_ESC, false}}, 2}},
     true},
    {KEY_HELP_SIMPLE_FORM,
     {{"<F1> Help, <RET> Accept, <ESC> Quit",
       {{23, 32, KEY_F1, false}, {34, 46, KEY_ENTER, false}, {48, 57, KEY_ESC, false}},
       3},
      {"<F1> Help, <F6> Accept, <ESC> Quit",
       {{23, 32, KEY_F1, false}, {34, 45, KEY_F6, false}, {47, 56, KEY_ESC, false}},
       3}},
     false},
    {KEY_HELP_CALENDAR,
     {{"<F1> Help, <ESC> Quit", {}, 0},
      {"<F1> Help, <ESC> Quit, Goto, +Month, -Month, +Year, -Year",
       {{12, 21, KEY_F1, false},
        {23, 33, KEY_ESC, false},
        {35, 39, 'G', false},
        {41, 47, KEY_PGDN, false},
        {49, 55, KEY_PGUP, false},
        {57, 62, KEY_CTRL_PGDN, false},
        {64, 68, KEY_CTRL_PGUP, false}},
       7}},
     true},
    {KEY_HELP_RESOURCES,
     {{"<Enter> Select, <F1> Help, <F8> Dial, <F10> Calendar, <Esc> Exit", {}, 0},
      {"Help, Dial, Cal, Up, Dn, PgUp, PgDn, Top, End, Modify, Add, Del, Quit",
       {{6, 10, KEY_F1, false},
        {12, 16, KEY_F8, false},
        {18, 21, KEY_F10, false},
        {23, 25, KEY_UP, true},
        {27, 29, KEY_DOWN, true},
        {31, 35, KEY_PGUP, false},
        {37, 41, KEY_PGDN, false},
        {43, 46, KEY_HOME, false},
        {48, 51, KEY_END, false},
        {53, 59, KEY_ENTER, false},
        {61, 64, KEY_INS, false},
        {66, 69, KEY_DEL, false},
        {71, 74, KEY_ESC, false}},
       13}},
     true},
    {KEY_HELP_RESOURCE_FORM,
     {{"<F1> Help, <F2> Select, <F8> Dial, <F10> Calendar, <Enter> Accept, <ESC> Quit",
       {{2, 11, KEY_F1, false},
        {13, 24, KEY_F2, false},
        {26, 35, KEY_F8, false},
        {37, 51, KEY_F10, false},
        {53, 67, KEY_ENTER, false},
        {69, 78, KEY_ESC, false}},
       6},
      {"<F1> Help, <F2> Select, <F8> Dial, <F10> Calendar, <F6> Accept, <ESC> Quit",
       {{3, 12, KEY_F1, false},
        {14, 25, KEY_F2, false},
        {27, 36, KEY_F8, false},
        {38, 52, KEY_F10, false},
        {54, 65, KEY_F6, false},
        {67, 76, KEY_ESC, false}},
       6}},
     false},
};

// Returns null for a mode without an entry, KEY_HELP_NONE included unless the table lists it.
const KeyHelpEntry *find_mode(int mode) {
  for (const KeyHelpEntry &entry : KEY_HELP_LINES)
    if (entry.mode == mode) return &entry;
  return nullptr;
}

}  // namespace

void set_key_help(int mode) {
  // The old zones go first, on every path, so that clicks cannot push keys belonging to the
  // previous line.
  clear_key_help_zones();
  // A request to restore: the remembered mode is drawn again, or nothing more happens if no line
  // has been shown yet.
  if (mode == KEY_HELP_NONE) {
    if (key_help_mode == KEY_HELP_NONE) return;
    mode = key_help_mode;
  }
  const KeyHelpEntry *entry = find_mode(mode);
  // An unknown mode returns before key_help_mode is set, so a later restore still brings back the
  // last line drawn.
  if (!entry) return;
  key_help_mode = mode;
  // Gives the index into line. Browser lines follow the mouse, so variant 1 has clickable words;
  // form lines follow f6_accepts, so they name the key that really accepts.
  int variant = entry->varies_by_mouse ? (mouse_present ? 1 : 0) : (f6_accepts ? 1 : 0);
  const KeyHelpLine &line = entry->line[variant];
  show_prompt_line_at(SCREEN_ROWS, line.text);
  // The text is useful without a mouse, the zones are not, so just the zones are skipped.
  if (!mouse_present) return;
  for (int i = 0; i < line.zone_count; i++) {
    const KeyHelpZone &zone = line.zones[i];
    // Without a callback the zone simply carries its key. The scroll arrows, Up and Dn, pass
    // repeat_zone_key along with theirs so that they can be clicked again quickly.
    add_key_help_zone(zone.first, SCREEN_ROWS, zone.last, SCREEN_ROWS,
                      zone.repeat ? repeat_zone_key : nullptr, "", zone.key);
  }
}
