// The form engine: drawing the fields of a form window, the field-to-field
// loop (links, validation, F2 select, clicks) and the editing of one field
// (masks, overwrite and insert, the form-ending keys).
//
// Invariant: the engine reads and writes only the first n characters of a
// value buffer, n being the number of mask characters of the field's text;
// the NUL after them is the caller's.
#include "ui/form.h"

#include <cstring>
#include <string>

#include "platform/ascii.h"
#include "platform/console.h"
#include "ui/key_help.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

int insert_mode = 0;

static FormField *current_field = nullptr;  // the running loop's field and context
static void *current_context = nullptr;
static int first_key_of_visit = 0;  // cleared by the first key of a visit

constexpr int DOT_COLOUR = 7;  // light grey, on the field's background

static const char INVALID_ENTRY[] = "Invalid Entry";
static const char INVALID_WITH_MENU[] = "Invalid Entry - Re-enter or hit F2 for Menu";
static const char NO_SELECT_MENU[] = "Select Menu Not Available For This Field";

static int is_mask(char c) { return c == '_' || c == '^' || c == '#' || c == '~' || c == '|'; }
static int is_blank(char c) { return c == ' ' || c == 0; }

int form_input_count(const char *text) {
  int n = 0;
  if (text)
    for (; *text; text++)
      if (is_mask(*text)) n++;
  return n;
}

// Input positions of a field; 0 when it has no text, no value or no mask.
static int input_count(const FormField *field) {
  return field->value ? form_input_count(field->text) : 0;
}

// Index into the text of input position k (0-based), or -1.
static int text_index(const char *text, int k) {
  for (int i = 0; text[i]; i++)
    if (is_mask(text[i]) && k-- == 0) return i;
  return -1;
}

// Input position of the first mask character at or after text index `from`;
// the last input position when there is none.
static int position_from(const char *text, int from, int n) {
  int k = 0;
  for (int i = 0; text[i]; i++) {
    if (!is_mask(text[i])) continue;
    if (i >= from) return k;
    k++;
  }
  return n - 1;
}

// Index of the last non-blank value character, -1 when all are blank.
static int last_non_blank(const char *value, int n) {
  for (int k = n - 1; k >= 0; k--)
    if (!is_blank(value[k])) return k;
  return -1;
}

// The screen cell of a field's text index: field positions count from 1 at
// the frame corner of the top window.
static void field_cell(const FormField *field, int index, int *column, int *row) {
  int left = top_window ? top_window->left : 1, top = top_window ? top_window->top : 1;
  *column = left + field->column - 1 + index;
  *row = top + field->row - 1;
}

// Draws the whole field in the current attribute, cut at the text area so
// that a misplaced field never overwrites the frame or another window.
// Positions after the last non-blank value character show as dots.
static void draw_field(const FormField *field) {
  if (!field->text) return;
  int n = input_count(field);
  int last = field->value ? last_non_blank(field->value, n) : -1;
  int attribute = con_getattr();
  int dot_attribute = (attribute & 0xF0) | DOT_COLOUR;
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  int mouse_was_visible = mouse_visible();
  if (mouse_was_visible) mouse_hide();
  int k = 0;
  for (int i = 0; field->text[i]; i++) {
    char c = field->text[i];
    unsigned char shown = (unsigned char)c;
    int cell_attribute = attribute;
    if (is_mask(c)) {
      if (k > last) {
        shown = '.';
        cell_attribute = dot_attribute;
      } else if (c == '~') {
        shown = '*';
      } else {
        shown = is_blank(field->value[k]) ? ' ' : (unsigned char)field->value[k];
      }
      k++;
    }
    int column, row;
    field_cell(field, i, &column, &row);
    if (column >= left && column <= right && row >= top && row <= bottom)
      con_put_cell(column, row, shown, (unsigned char)cell_attribute);
  }
  if (mouse_was_visible) mouse_show();
}

// Puts the screen cursor on input position k of the field.
static void place_cursor(FormField *field, int k) {
  int index = text_index(field->text, k);
  if (index < 0) return;
  field->cursor = (int16_t)(index + 1);
  int column, row, left, top, right, bottom;
  field_cell(field, index, &column, &row);
  con_get_window(&left, &top, &right, &bottom);
  if (column >= left && column <= right && row >= top && row <= bottom)
    con_gotoxy(column - left + 1, row - top + 1);
}

static void show_insert_state() { set_cursor_shape(insert_mode ? CURSOR_INSERT : CURSOR_NORMAL); }

void set_enter_mode(int f6_accept) { f6_accepts = f6_accept ? 1 : 0; }

// Keys that make edit_field return (Home, End and F10 are acted on inside
// the field first; F8 and F9 never get here as keys).
static int is_form_ending_key(int key) {
  switch (key) {
    case KEY_TAB: case KEY_CTRL_ENTER: case KEY_ENTER: case KEY_ESC:
    case KEY_HOME: case KEY_UP: case KEY_PGUP: case KEY_END: case KEY_DOWN: case KEY_PGDN:
    case KEY_CTRL_LEFT: case KEY_CTRL_RIGHT: case KEY_CTRL_END: case KEY_CTRL_HOME:
      return 1;
    default:
      return key >= KEY_F1 && key <= KEY_F10;
  }
}

// Removes input position k; the rest moves left and a blank fills the end.
static void delete_at(char *value, int n, int k) {
  memmove(value + k, value + k + 1, (size_t)(n - k - 1));
  value[n - 1] = ' ';
}

// Ctrl-D: the run of blanks or non-blanks under the cursor, and after a
// word the blank that follows it. At most the rest of the field goes, so a
// field of blanks cannot keep the loop turning.
static void delete_word(char *value, int n, int k) {
  int was_blank = is_blank(value[k]);
  int left = n - k;
  while (left > 0 && is_blank(value[k]) == was_blank) {
    delete_at(value, n, k);
    left--;
  }
  if (!was_blank && left > 0) delete_at(value, n, k);
}

// End: after the last non-blank, on the last position of a full field, on
// the first of an empty one.
static int end_position(const char *value, int n) {
  int last = last_non_blank(value, n);
  if (last < 0) return 0;
  return last == n - 1 ? last : last + 1;
}

// The character a mask makes of a key, or -1 when the mask refuses it.
// Only character codes are stored: control codes would go into the records
// and from there into reports and printer output.
static int masked_character(char mask, int key) {
  if (key < ' ' || key > 255) return -1;
  switch (mask) {
    case '|':
      return -1;
    case '#':
      if (key == ' ') return '0';
      return key >= '0' && key <= '9' ? key : -1;
    case '^':
      return upper_ascii(key);
    default:
      return key;
  }
}

// A character typed at input position *k.
static void type_character(FormField *field, int n, int *k, int key) {
  int c = masked_character(field->text[text_index(field->text, *k)], key);
  if (c < 0) {
    con_beep();
    return;
  }
  char *value = field->value;
  if (first_key_of_visit && field->clear_on_type) memset(value + *k, ' ', (size_t)(n - *k));
  if (insert_mode) memmove(value + *k + 1, value + *k, (size_t)(n - *k - 1));
  value[*k] = (char)c;
  if (*k < n - 1) (*k)++;
}

// edit_field on the field and context of a loop.
static int edit_one_field(FormField *field, void *context, int initial_key) {
  if (!field) return KEY_ESC;
  int n = input_count(field);
  if (n == 0) return KEY_ESC;
  char *value = field->value;
  // A value shorter than its field (a NUL inside it) counts as blanks.
  for (int i = 0; i < n; i++)
    if (value[i] == 0) value[i] = ' ';
  std::string saved(value, (size_t)n);
  int k = position_from(field->text, field->cursor > 0 ? field->cursor - 1 : 0, n);
  current_help_id = field->help_id;
  place_cursor(field, k);

  int key = initial_key;
  int use_initial = initial_key != 0;
  for (;;) {
    if (use_initial) {
      use_initial = 0;
    } else {
      key = read_key();
      if (f6_accepts && key == KEY_ENTER)
        key = KEY_DOWN;
      else if (f6_accepts && key == KEY_F6)
        key = KEY_ENTER;
    }
    if (key == MOUSE_BAR_ZONE || key == MOUSE_MISS) {
      push_key(0);  // a menu-bar click's key means nothing in a form
      continue;
    }
    if (key == MOUSE_KEY_HELP_ZONE) continue;  // its key comes next
    if (key == MOUSE_WINDOW_ZONE) break;
    if (is_form_ending_key(key) && key != KEY_HOME && key != KEY_END && key != KEY_F10) break;

    int redraw = 1;
    switch (key) {
      case 4:  // Ctrl-D
        delete_word(value, n, k);
        break;
      case KEY_BACKSPACE:
        if (k > 0) delete_at(value, n, --k);
        break;
      case KEY_F10:
        if (field->on_f10) field->on_f10(context);
        break;
      case KEY_HOME:
        k = 0;
        redraw = 0;
        break;
      case KEY_END:
        k = end_position(value, n);
        redraw = 0;
        break;
      case KEY_RIGHT:
        if (k < n - 1) k++;
        redraw = 0;
        break;
      case KEY_LEFT:
        if (k > 0) k--;
        redraw = 0;
        break;
      case KEY_INS:
        insert_mode = !insert_mode;
        show_insert_state();
        redraw = 0;
        break;
      case KEY_DEL:
        delete_at(value, n, k);
        break;
      default:
        type_character(field, n, &k, key);
        break;
    }
    first_key_of_visit = 0;
    if (redraw) draw_field(field);
    place_cursor(field, k);
  }
  draw_field(field);
  if (saved.compare(0, (size_t)n, value, (size_t)n) != 0) {
    if (field->changed) field->changed(context);
    if (field->after_change) field->after_change(context, value);
  }
  return key;
}

int edit_field(int initial_key) { return edit_one_field(current_field, current_context, initial_key); }

// Leaving a field asks its validate function; 1 when the move may happen.
// A validate function may rewrite the value (a name as stored), so the field
// is shown again afterwards.
static int leave_field(FormField *field, void *context) {
  if (!field->validate) return 1;
  int result = field->validate(context, field->value);
  int attribute = con_getattr();
  con_textattr(scheme_attr(5));
  draw_field(field);
  con_textattr(attribute);
  if (result == 0) {
    show_alert(0, 10, field->select ? INVALID_WITH_MENU : INVALID_ENTRY);
    return 0;
  }
  return result != -1;
}

// F2: the select function's text replaces the value, cut to the field and
// padded with blanks.
static void select_value(FormField *field, void *context) {
  if (!field->select) {
    show_alert(0, 10, NO_SELECT_MENU);
    return;
  }
  const char *text = field->select(context);
  if (!text || !*text) return;
  int n = input_count(field);
  int length = (int)strnlen(text, (size_t)n);
  memcpy(field->value, text, (size_t)length);
  memset(field->value + length, ' ', (size_t)(n - length));
  if (field->changed) field->changed(context);
  if (field->after_change) field->after_change(context, field->value);
}

// A field without input positions is never entered.
static int editable(const FormField *fields, int count, int index) {
  return index >= 0 && index < count && input_count(&fields[index]) > 0;
}

static int first_editable(const FormField *fields, int count, int from, int step) {
  for (int i = from; i >= 0 && i < count; i += step)
    if (editable(fields, count, i)) return i;
  return -1;
}

enum { STAY_IN_LOOP = 0, END_LOOP = 1 };

// A link or click to a field that does not exist or cannot be edited keeps
// the current field.
static void move_to(const FormField *fields, int count, int index, int *current) {
  if (editable(fields, count, index)) *current = index;
}

// Follows a link after the field was left: another field, or the end.
static int follow_link(FormField *fields, int count, int link, int *current, void *context) {
  if (link == FIELD_FINISH) return END_LOOP;
  if (link == FIELD_STAY) return leave_field(&fields[*current], context) ? END_LOOP : STAY_IN_LOOP;
  move_to(fields, count, link, current);
  return STAY_IN_LOOP;
}

// One pass of the loop on the key that ended the field.
static int act_on_key(FormField *fields, int count, int *current, int key, void *context, int *clicked_field) {
  FormField *field = &fields[*current];
  switch (key) {
    case KEY_TAB:
    case KEY_DOWN:
      return leave_field(field, context) ? follow_link(fields, count, field->link_down, current, context)
                                         : STAY_IN_LOOP;
    case KEY_UP:
      return leave_field(field, context) ? follow_link(fields, count, field->link_up, current, context)
                                         : STAY_IN_LOOP;
    case KEY_CTRL_LEFT:
      if (field->link_left < 0 || !leave_field(field, context)) return STAY_IN_LOOP;
      return follow_link(fields, count, field->link_left, current, context);
    case KEY_CTRL_RIGHT:
      if (field->link_right < 0 || !leave_field(field, context)) return STAY_IN_LOOP;
      return follow_link(fields, count, field->link_right, current, context);
    case KEY_CTRL_HOME:
      if (leave_field(field, context)) move_to(fields, count, first_editable(fields, count, 0, 1), current);
      return STAY_IN_LOOP;
    case KEY_CTRL_END:
      if (leave_field(field, context))
        move_to(fields, count, first_editable(fields, count, count - 1, -1), current);
      return STAY_IN_LOOP;
    case KEY_F2:
      select_value(field, context);
      return STAY_IN_LOOP;
    case MOUSE_WINDOW_ZONE: {
      int clicked = *clicked_field;
      *clicked_field = -1;
      if (leave_field(field, context)) move_to(fields, count, clicked, current);
      return STAY_IN_LOOP;
    }
    case KEY_ESC:
      return END_LOOP;
    default:
      if (!is_form_ending_key(key)) return STAY_IN_LOOP;
      return leave_field(field, context) ? END_LOOP : STAY_IN_LOOP;
  }
}

// edit_fields, the index of a clicked field recorded in *clicked_field by
// the fields' mouse zones.
static int run_fields(FormField *fields, void *context, int first, int *clicked_field) {
  if (!fields) return KEY_ESC;
  int count = 0;
  while (fields[count].row != 0) count++;
  int current = first - 1;
  if (current >= count) current = count - 1;
  if (current < 0) current = 0;
  int start = first_editable(fields, count, current, 1);
  if (start < 0) start = first_editable(fields, count, current, -1);
  if (start < 0) return KEY_ESC;  // nothing to edit
  current = start;

  // Each field sets its own topic while it is edited.
  HelpScope help(current_help_id);
  show_insert_state();
  *clicked_field = -1;
  int key;
  for (;;) {
    FormField *field = &fields[current];
    current_field = field;
    current_context = context;
    first_key_of_visit = 1;
    con_textattr(scheme_attr(4));
    draw_field(field);
    field->cursor = 1;
    key = edit_one_field(field, context, 0);
    con_textattr(scheme_attr(5));
    draw_field(field);
    if (act_on_key(fields, count, &current, key, context, clicked_field) == END_LOOP) break;
  }
  current_field = nullptr;
  current_context = nullptr;
  return key;
}

int edit_fields(FormField *fields, void *context, int first) {
  int clicked_field = -1;  // no zones of this loop: never clicked
  return run_fields(fields, context, first, &clicked_field);
}

// A field's zone: its key is the field index, its context where the run
// records the click.
static void record_click(void *clicked_field, const char *, int, int, int key) {
  *static_cast<int *>(clicked_field) = key;
}

// Blanks (clear = 1) and draws every field, and gives each a mouse zone over
// its text line (zone coordinates count from 0 inside the frame) reporting
// to *clicked_field.
static void draw_form_fields(FormField *fields, int clear, int *clicked_field) {
  for (int i = 0; fields[i].row != 0; i++) {
    FormField *field = &fields[i];
    if (clear && field->value) memset(field->value, ' ', (size_t)input_count(field));
    draw_field(field);
    if (field->text) {
      int length = (int)strlen(field->text);
      add_window_zone(field->column - 2, field->row - 2, field->column + length - 3,
                      field->row - 2, record_click, "", i, clicked_field);
    }
  }
}

void bind_record_fields(const RecordField *lines, size_t count, void *record, FormField *fields) {
  for (size_t i = 0; i < count; ++i) {
    fields[i] = lines[i].field;
    fields[i].value = static_cast<char *>(record) + lines[i].offset;
  }
  fields[count] = FormField{};
}

int run_form(const FormScreen *screen, int clear, void *context) {
  if (!screen) return KEY_ESC;
  set_explode(1);
  if (open_popup(screen->left, screen->top, screen->right, screen->bottom, screen->scheme, 1) !=
      0) {
    set_explode(0);
    return KEY_ESC;  // no window: nothing was shown, nothing changed
  }
  char title[sizeof screen->title + 1];
  size_t length = strnlen(screen->title, sizeof screen->title);
  memcpy(title, screen->title, length);
  title[length] = 0;
  set_window_title(title);
  con_textattr(scheme_attr(5));
  int clicked_field = -1;
  if (screen->fields) draw_form_fields(screen->fields, clear, &clicked_field);
  if (screen->on_open) screen->on_open(context);
  int key;
  do {
    key = run_fields(screen->fields, context, 1, &clicked_field);
  } while (key != KEY_ESC && screen->accept_check && screen->accept_check(context) == 0);
  set_explode(0);
  close_window();
  return key;
}
