// The form engine: every data-entry form of the program is a FormScreen (a
// pop-up window description) with a table of FormField lines such as
// "Name: [____________]". The mask characters of a field's text mark its
// input positions; the value buffer, owned by the caller, holds one
// character per input position (then a NUL, which the engine never writes).
//
// Mask characters: "_" any character; "^" any character, stored in upper
// case; "#" digits (a blank is stored as "0"); "~" any character, shown as
// "*"; "|" nothing (the key beeps, the cursor may stand on it). Every other
// character of the text is shown as it is.
#pragma once
#include <cstddef>
#include <cstdint>

// Link values besides a field index: STAY ends the form with the key after
// validating the field once more; FINISH ends it with the key at once.
constexpr int16_t FIELD_STAY = 100;
constexpr int16_t FIELD_FINISH = 101;

struct FormField {
  int16_t row, column;  // where the text starts; 1, 1 is the window's frame corner
  int16_t cursor;       // working position: 1-based index into text
  char *value;          // one character per input position
  const char *text;     // prompt and mask
  const char *help_id;  // current_help_id while the field is edited
  // Every callback gets the context the caller handed to run_form first.
  // 0: invalid (alert, stay); -1: refused, the function said why (stay);
  // anything else: valid.
  int (*validate)(void *context, char *value);
  const char *(*select)(void *context);  // F2: the text returned (if not empty) becomes the value
  void (*changed)(void *context);        // the field was left changed, or F2 chose a value
  void (*on_f10)(void *context);
  // Where Ctrl-Left, Ctrl-Right, Up and Down/Tab lead: a field index,
  // FIELD_STAY or FIELD_FINISH. A negative left or right link makes that key
  // do nothing.
  int16_t link_left, link_right, link_up, link_down;
  void (*after_change)(void *context, char *value);  // called after changed
  int16_t clear_on_type;  // 1: a character typed first blanks the field from the cursor
};

struct FormScreen {
  int16_t left, right, top, bottom;  // outer rectangle on the screen
  char title[30];
  int16_t scheme;
  uint8_t flag;
  void (*on_open)(void *context);      // after the form is drawn, before editing
  int (*accept_check)(void *context);  // 0 sends the user back to the first field
  FormField *fields;      // ended by an entry whose row is 0
  FormScreen *previous_page, *next_page;
};

// A field line of a form over one record: the field, its value left null,
// and where the value lies in the record (offsetof of the record's field).
struct RecordField {
  size_t offset;
  FormField field;
};

// Binds a table of `count` record field lines to `record` for one run:
// `fields` (count + 1 entries) gets the lines with their values in the
// record, then the end entry.
void bind_record_fields(const RecordField *lines, size_t count, void *record, FormField *fields);

// 0 at load: typing overwrites; Ins toggles it. It lasts from form to form.
// (f6_accepts, which set_enter_mode sets, is declared in ui/screen.h.)
extern int insert_mode;

// Shows the form (clear = 1 first blanks every value), edits it and closes
// it. Returns the key that ended it; 27 (Esc) means cancel. Every callback
// of the screen and its fields gets `context`, the caller's state for this
// run (the engine never looks into it).
int run_form(const FormScreen *screen, int clear, void *context = nullptr);
// The field-to-field loop over one table, starting at field `first`
// (1-based), its callbacks given `context`. Returns the ending key.
int edit_fields(FormField *fields, void *context, int first);
// Edits the current field of the running loop until a key that leaves it
// (initial_key, when not 0, is taken as the first key). Esc when no field is
// being edited.
int edit_field(int initial_key);
// 1: F6 accepts a form and Enter moves to the next field; 0: Enter accepts.
void set_enter_mode(int f6_accept);
// Number of input positions (mask characters) of a field text.
int form_input_count(const char *text);
