// The task browser. It keeps only the highlighted task (b->current) and
// walks the folder's lists through the record cache one record per step;
// jumps to the end, bulk commands and searches use the in-memory index of
// the lists, so that none of them walks a folder of 30,000 tasks on disk.
// Every action ends by writing the folder back, and a failed write says so.
#include "tasks/screens/task_browser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config_files.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "store/dates.h"
#include "store/file_names.h"
#include "store/text_helpers.h"
#include "tasks/screens/task_editing.h"
#include "tasks/screens/task_lines.h"
#include "tasks/screens/transfer_commands.h"
#include "tasks/sort_orders.h"
#include "tasks/task_edits.h"
#include "tasks/task_fields.h"
#include "ui/dialer.h"
#include "ui/form.h"
#include "ui/key_reader.h"
#include "ui/menu_bar.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "ui/select_menu.h"

char search_string[41] = "                                        ";
static int shown_order(const TaskBrowser *b) {
  int k = b->settings->default_sort_order;
  return k >= 0 && k < SORT_ORDER_COUNT ? k : SORT_PRIORITY;
}
static int shown_format(const TaskBrowser *b) {
  int f = b->settings->default_display_format;
  return f >= 0 && f < DISPLAY_FORMAT_COUNT ? f : FORMAT_DESCRIPTION;
}

// F8 dials the number between two "#" of the highlighted description.
static void publish_dial_number(TaskBrowser *b, const TaskRecord *task) {
  snprintf(b->dial_text, sizeof b->dial_text, "%.49s", task ? task->description : "");
  b->dial.number = task ? b->dial_text : nullptr;
}

static void draw_row(TaskBrowser *b, int row, const TaskRecord *task, int highlighted) {
  draw_task_line(row, task, highlighted, shown_format(b), b->today);
  if (highlighted) publish_dial_number(b, task);
}

static void draw_current(TaskBrowser *b, int highlighted) { draw_row(b, b->row, &b->current, highlighted); }

// Makes record r the highlighted task. False when it cannot be read.
static bool make_current(TaskBrowser *b, int r) {
  if (r <= 0 || read_task(b->folder, r, &b->current) == -1) return false;
  b->folder->current_record = r;
  return true;
}

// Draws from task `start` on list row `row` downwards, highlighting row
// `highlight`; rows past the list's end are cleared.
static void draw_from(TaskBrowser *b, int start, int row, int highlight) {
  TaskRecord walk;
  int r = start;
  for (; row <= LIST_ROWS && r > 0; ++row) {
    if (read_task(b->folder, r, &walk) == -1) break;
    draw_row(b, row, &walk, row == highlight);
    r = walk.next_link[shown_order(b)];
  }
  if (row <= LIST_ROWS) clear_list_rows(row);
}

int repaint_list(TaskBrowser *b) {
  int k = shown_order(b);
  int start = b->folder->current_record, steps = 0;
  TaskRecord walk = b->current;
  while (steps < 10 && walk.prev_link[k] > 0) {
    int p = walk.prev_link[k];
    if (read_task(b->folder, p, &walk) == -1) break;
    start = p;
    ++steps;
  }
  clear_list_rows(1);
  draw_from(b, start, 1, steps + 1);
  return steps + 1;
}

// Redraws rows 1..15 keeping the highlight on its row.
static void repaint_in_place(TaskBrowser *b) {
  if (b->row == 0) return;
  int k = shown_order(b);
  int start = b->folder->current_record;
  TaskRecord walk = b->current;
  for (int i = 1; i < b->row && walk.prev_link[k] > 0; ++i) {
    start = walk.prev_link[k];
    if (read_task(b->folder, start, &walk) == -1) break;
  }
  draw_from(b, start, 1, b->row);
}

// The first task of the current order becomes current; d is 0 when none.
static void go_first(TaskBrowser *b) {
  TaskRecord header;
  int first = read_task(b->folder, 0, &header) == -1 ? 0 : header.next_link[shown_order(b)];
  if (make_current(b, first)) {
    b->row = repaint_list(b);
    return;
  }
  if (read_task(b->folder, 0, &b->current) == -1) init_header_record(&b->current);
  b->folder->current_record = 0;
  b->row = 0;
  clear_list_rows(1);
  publish_dial_number(b, nullptr);
}

// --- Moving ---------------------------------------------------------------

static void key_up(TaskBrowser *b) {
  int p = b->current.prev_link[shown_order(b)];
  if (p <= 0) return double_beep();
  draw_current(b, 0);
  if (!make_current(b, p)) return;
  if (b->row == 1) con_scroll(1, 1 + LIST_SCREEN_ROW, 80, LIST_ROWS + LIST_SCREEN_ROW, -1, scheme_attr(4));
  else --b->row;
  draw_current(b, 1);
}

static void key_down(TaskBrowser *b) {
  int n = b->current.next_link[shown_order(b)];
  if (n <= 0) return double_beep();
  draw_current(b, 0);
  if (!make_current(b, n)) return;
  if (b->row == LIST_ROWS) {
    mouse_hide();
    con_scroll(1, 1 + LIST_SCREEN_ROW, 80, LIST_ROWS + LIST_SCREEN_ROW, 1, scheme_attr(4));
    mouse_show();
  } else {
    ++b->row;
  }
  draw_current(b, 1);
}

static void step(TaskBrowser *b, int count, bool forward) {
  int k = shown_order(b);
  for (int i = 0; i < count; ++i) {
    int r = forward ? b->current.next_link[k] : b->current.prev_link[k];
    if (!make_current(b, r)) break;
  }
}

static void key_page_up(TaskBrowser *b) {
  step(b, 14, false);
  b->row = repaint_list(b);
}
static void key_page_down(TaskBrowser *b) {
  step(b, 14, true);
  b->row = repaint_list(b);
}
static void key_home(TaskBrowser *b) { go_first(b); }

static void key_end(TaskBrowser *b) {
  int last = sort_index_last(&b->index, shown_order(b));
  if (last == 0) {  // no usable index: walk
    uint32_t steps = record_file_slot_count(b->folder->file);
    while (b->current.next_link[shown_order(b)] > 0 && steps-- > 0 &&
           make_current(b, b->current.next_link[shown_order(b)])) {
    }
  } else {
    make_current(b, last);
  }
  b->row = repaint_list(b);
}

// --- Editing --------------------------------------------------------------

static void key_enter(TaskBrowser *b) {
  int resort = 0;
  if (modify_task(b->folder, b->directory, b->today, b->systems_label, b->people, &b->current, shown_order(b), &resort))
    sort_index_note(&b->index, &b->current, b->folder->current_record);
  if (resort) b->row = repaint_list(b);
  draw_current(b, 1);
}

static void add(TaskBrowser *b, int clone) {
  if (!add_task(b->folder, b->directory, b->today, b->systems_label, b->people, &b->current, clone)) return;
  show_task_count(b->folder->header.task_count);
  b->row = repaint_list(b);
}
static void key_insert(TaskBrowser *b) { add(b, 0); }
static void key_clone(TaskBrowser *b) { add(b, b->row == 0 ? 0 : 1); }

static void write_current(TaskBrowser *b) {
  if (write_task(b->folder, b->folder->current_record, &b->current) == -1) show_write_error();
  sort_index_note(&b->index, &b->current, b->folder->current_record);
}

static void toggle_tag(TaskRecord *task) {
  task->flags = static_cast<unsigned char>((task->flags ^ TASK_TAGGED) & ~TASK_NEW);
}

static void key_tag(TaskBrowser *b) {
  toggle_tag(&b->current);
  write_current(b);
  draw_current(b, 1);
}

static void key_memo(TaskBrowser *b) {
  edit_task_memo(b->folder, b->directory, &b->current);
  write_current(b);
  draw_current(b, 1);
}

// A deletion goes past the index (it works on a scratch copy of the folder),
// so the index is built again from the folder afterwards, whatever happened.
static void reattach_index(TaskBrowser *b) {
  if (sort_index_build(&b->index, b->folder) != 0) b->index.usable = 0;
  b->folder->index = &b->index;
}

static void key_delete(TaskBrowser *b) {
  if (!ask_yes_no(20, 14, "Delete This Entry")) return;
  int k = shown_order(b);
  TaskFolder *folder = b->folder;
  int r = folder->current_record;
  int next = b->current.next_link[k], before = b->current.prev_link[k];
  int memos_left = 0;
  int result = task_delete(folder, b->directory, {r}, 0, &memos_left);
  reattach_index(b);
  if (result == TASK_EDIT_FAILED) {
    show_write_error();
    if (!make_current(b, r)) go_first(b);
    return;
  }
  if (next > 0 && make_current(b, next)) {
    con_movetext(1, b->row + LIST_SCREEN_ROW + 1, 80, LIST_ROWS + LIST_SCREEN_ROW, 1, b->row + LIST_SCREEN_ROW);
    draw_from(b, next, b->row, b->row);
  } else if (before > 0 && make_current(b, before)) {
    if (b->row == 1) {
      b->row = repaint_list(b);
    } else {
      clear_list_rows(b->row);
      --b->row;
      draw_current(b, 1);
    }
  } else {
    go_first(b);
  }
  show_task_count(folder->header.task_count);
  if (result == TASK_EDIT_MEMO_LEFT) show_memo_not_deleted(memos_left);
}

// --- Bulk commands over every task, in file order -------------------------

// Calls `change` on every live task; writes those it reports changed.
template <typename Change>
static bool each_task(TaskBrowser *b, Change change) {
  SortIndex *index = &b->index;
  bool ok = task_change_each(b->folder, change, [index](int r, const TaskRecord &task) {
              sort_index_note(index, &task, r);
            }) == 0;
  if (b->folder->current_record > 0) read_task(b->folder, b->folder->current_record, &b->current);
  if (!ok) show_write_error();
  repaint_in_place(b);
  return ok;
}

static void key_tag_all(TaskBrowser *b) {
  each_task(b, [](TaskRecord *t) {
    t->flags = static_cast<unsigned char>((t->flags | TASK_TAGGED) & ~TASK_NEW);
    return true;
  });
}
static void key_untag_all(TaskBrowser *b) {
  each_task(b, [](TaskRecord *t) {
    t->flags = static_cast<unsigned char>(t->flags & ~(TASK_TAGGED | TASK_NEW));
    return true;
  });
}
static void key_acknowledge_all(TaskBrowser *b) {
  each_task(b, [](TaskRecord *t) {
    t->flags = static_cast<unsigned char>(t->flags & ~TASK_NEW);
    return true;
  });
}
static void key_close_tagged(TaskBrowser *b) {
  const char *today = b->today;
  each_task(b, [today](TaskRecord *t) {
    if (!(t->flags & TASK_TAGGED) || is_valid_date(t->date_completed)) return false;
    memcpy(t->date_completed, today, sizeof t->date_completed);
    return true;
  });
}

// The records of the tagged tasks, in file order. The index's copies carry
// every flag the browser wrote, so a usable index answers without reading
// the folder. False when a record could not be read.
static bool tagged_tasks(TaskBrowser *b, std::vector<int> *records) {
  const SortIndex *index = &b->index;
  if (index->usable) {
    for (size_t r = 1; r < index->keys.size(); ++r) {
      if (!index->linked[0][r] || !(index->keys[r].flags & TASK_TAGGED)) continue;
      records->push_back(static_cast<int>(r));
    }
    return true;
  }
  bool ok = true;
  uint32_t slots = record_file_slot_count(b->folder->file);
  for (uint32_t r = 1; r < slots; ++r) {
    TaskRecord task;
    int flag = record_file_read(b->folder->file, static_cast<uint16_t>(r), &task);
    if (flag == -1) ok = false;
    if (flag == -1 || !(flag & RECORD_IN_USE) || !(task.flags & TASK_TAGGED)) continue;
    records->push_back(static_cast<int>(r));
  }
  return ok;
}

// Whole or nothing: a tagged task that cannot be read stops the command
// before anything is deleted.
static void delete_tagged(TaskBrowser *b) {
  TaskFolder *folder = b->folder;
  bool shown = folder->header.task_count > 0;
  if (shown) {
    open_message(0, 10, "Deleting Tagged Tasks");
    clock_delay_ms(1000);
  }
  std::vector<int> doomed;
  int memos_left = 0;
  int result = TASK_EDIT_FAILED;
  if (tagged_tasks(b, &doomed)) {
    result = task_delete(folder, b->directory, doomed, 0, &memos_left);
    reattach_index(b);
  }
  if (shown) close_window();
  go_first(b);
  show_task_count(folder->header.task_count);
  if (result == TASK_EDIT_FAILED) show_write_error();
  if (result == TASK_EDIT_MEMO_LEFT) show_memo_not_deleted(memos_left);
}

static void key_delete_tagged(TaskBrowser *b) {
  if (ask_yes_no(20, 14, "Delete Tagged Tasks")) delete_tagged(b);
}

// --- Searching --------------------------------------------------------------

static char search_value[41];

static FormField search_fields[] = {
    {3, 3, 1, search_value, "Search for: [^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^]", "fhelp1", nullptr, nullptr,
     nullptr, nullptr, -1, -1, FIELD_STAY, FIELD_STAY, nullptr, 0},
    {0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0},
};
static FormScreen search_form = {7, 64, 10, 14, "Search String Input", 2, 1, nullptr, nullptr, search_fields,
                                 nullptr, nullptr};

// The first task from record `from` on in the current order that matches
// the search string: 0 when none. The index's copies are searched; without
// a usable index, the records along the list.
static int find_from(TaskBrowser *b, int from) {
  char wanted[sizeof search_string];
  snprintf(wanted, sizeof wanted, "%s", search_string);
  trim_right(wanted);
  int k = shown_order(b);
  if (from <= 0) return 0;
  int found = sort_index_find(&b->index, k, from, wanted);
  if (found >= 0) return found;
  uint32_t steps = record_file_slot_count(b->folder->file);
  for (int r = from; r > 0 && steps-- > 0;) {
    TaskRecord task;
    if (read_task(b->folder, r, &task) == -1) return 0;
    if (task_matches(&task, wanted)) return r;
    r = task.next_link[k];
  }
  return 0;
}

static void show_match(TaskBrowser *b, int r) {
  if (r == 0 || !make_current(b, r)) {
    show_alert(0, 10, "No Match Found");
    return;
  }
  b->row = repaint_list(b);
}

static void key_new_search(TaskBrowser *b) {
  char saved[sizeof search_string];
  memcpy(saved, search_string, sizeof saved);
  int saved_key_help = key_help_mode;
  set_key_help(KEY_HELP_SIMPLE_FORM);
  memcpy(search_value, search_string, sizeof search_value);
  int key = run_form(&search_form, 0);
  char typed[sizeof search_value];
  memcpy(typed, search_value, sizeof typed);
  trim_right(typed);
  set_key_help(saved_key_help);
  if (key == KEY_ESC || typed[0] == '\0') {
    show_alert(0, 10, "Find Canceled");
    memcpy(search_string, saved, sizeof search_string);
    return;
  }
  memcpy(search_string, search_value, sizeof search_string);
  TaskRecord header;
  int first = read_task(b->folder, 0, &header) == -1 ? 0 : header.next_link[shown_order(b)];
  int found = find_from(b, first);
  if (found == 0 || !make_current(b, found)) {
    show_alert(0, 10, "No Match Found");
    return;
  }
  b->row = repaint_list(b);
  flash_message(0, 10, "F5 Repeats Search");
}

static void key_repeat_search(TaskBrowser *b) {
  char wanted[sizeof search_string];
  snprintf(wanted, sizeof wanted, "%s", search_string);
  trim_right(wanted);
  if (wanted[0] == '\0') {
    show_alert(0, 10, "No Search String");
    b->row = repaint_list(b);
    return;
  }
  show_match(b, find_from(b, b->current.next_link[shown_order(b)]));
}

// --- Sort order, format, reports --------------------------------------------

static void key_sort(TaskBrowser *b) {
  open_select_menu(sort_menu_text(b->systems_label).c_str(), 30, 8, shown_order(b) + 1, "");
  set_window_title(SORT_MENU_TITLE);
  int choice = run_select_menu();
  close_select_menu();
  if (choice < 1 || choice > SORT_ORDER_COUNT) return;
  b->settings->default_sort_order = static_cast<int16_t>(choice - 1);
  go_first(b);
}

static void key_format(TaskBrowser *b) {
  std::string items = "~Deadline^qhelp2|";
  items += hotkey_label("", b->systems_label, "DEHdeh", "^qhelp2|D~escription^qhelp2|~Hours^qhelp2|H~istory^qhelp2");
  open_select_menu(items.c_str(), 30, 8, shown_format(b) + 1, "");
  set_window_title("Pick Format");
  int choice = run_select_menu();
  close_select_menu();
  if (choice < 1 || choice > DISPLAY_FORMAT_COUNT || choice - 1 == shown_format(b)) return;
  b->settings->default_display_format = static_cast<int16_t>(choice - 1);
  draw_list_headings(shown_format(b), b->systems_label);
  repaint_in_place(b);
}

static void key_report(TaskBrowser *b) {
  open_select_menu(" ~Critical Dates Report ^RPT_BRIEF1| ~Hours Worked Report   ^RPT_BRIEF2| ~Brief Desc. Report "
                   "   ^RPT_BRIEF3| ~Abbreviated Report    ^RPT_ABB| ~Full Page Work Orders ^RPT_FULLPAGE",
                   30, 8, 1, "");
  set_window_title("Report Format");
  int choice = run_select_menu();
  close_select_menu();
  if (choice < 1 || choice > BROWSER_REPORT_COUNT || !b->reports) {
    show_alert(0, 10, "Report Canceled");
    return;
  }
  ReportContext context{b->report_settings, b->settings, b->directory};
  b->reports[choice - 1](b->folder, b->today, &context);
  // A report reads the lists in its own order; the highlighted task is read
  // again in case it changed meanwhile.
  if (b->folder->current_record > 0) make_current(b, b->folder->current_record);
}

// --- Moving tasks between folders --------------------------------------------

// A transfer may have taken tasks in or out and reopened the folder: the
// index is built again, the count rewritten, and the highlight stays on the
// current task while it is still there, else goes to the first one.
static void after_transfer(TaskBrowser *b) {
  TaskFolder *folder = b->folder;
  reattach_index(b);  // a changed folder is detached
  show_task_count(folder->header.task_count);
  int flag = b->row != 0 && folder->current_record > 0 ? read_task(folder, folder->current_record, &b->current) : -1;
  if (flag != -1 && (flag & RECORD_IN_USE)) {
    b->row = repaint_list(b);
    return;
  }
  go_first(b);
}

// The transfers link and unlink many tasks at once past the index, so it is
// detached while they run (a stale index must never place a task) and built
// afresh after them.
static void transfer(TaskBrowser *b, int (*command)(TaskFolder *, const char *)) {
  b->folder->index = nullptr;
  command(b->folder, b->directory);
  after_transfer(b);
}

// Ctrl-V moves and removes the tasks itself; the others add or only mark.
static void key_copy(TaskBrowser *b) { transfer(b, copy_tagged); }
static void key_move(TaskBrowser *b) { transfer(b, move_tagged); }
static void key_export(TaskBrowser *b) { transfer(b, export_tagged); }
static void key_import(TaskBrowser *b) { transfer(b, import_tasks); }

// --- Auxiliary keys window ---------------------------------------------------

struct AuxLine {
  int row;
  const char *text;
  int code;
};
static const AuxLine AUX_LINES[] = {
    {3, "S  - Select a new Sorting Order", KEY_CTRL_S},
    {4, "F  - Select a new Edit Window Format", KEY_CTRL_F},
    {5, "L  - Clone the Highlighted Task", KEY_CTRL_L},
    {6, "I  - Import Tasks from .EXP file", KEY_CTRL_I},
    {7, "X  - Export Tagged Tasks to .EXP file", KEY_CTRL_X},
    {8, "O  - Copy Tagged Tasks to Another Folder", KEY_CTRL_O},
    {9, "V  - Move Tagged Tasks to Another Folder", KEY_CTRL_V},
    {10, "P  - Print Report", KEY_CTRL_P},
    {11, "T  - Tag all Tasks", KEY_CTRL_T},
    {12, "U  - Untag all Tagged Tasks", KEY_CTRL_U},
    {13, "C  - Close all Tagged Tasks", KEY_CTRL_C},
    {14, "Y  - Delete all Tagged Tasks", KEY_CTRL_Y},
    {15, "Z  - Acknowledge all New Tasks", KEY_CTRL_Z},
    {16, "F5 - Search for String Match", KEY_CTRL_F5},
};

static int aux_code_of(int key) {
  if (key == KEY_F5) return KEY_CTRL_F5;
  if (key >= 'a' && key <= 'z') key -= 32;
  int code = key >= 'A' && key <= 'Z' ? key - 64 : key;
  for (const AuxLine &line : AUX_LINES)
    if (line.code == code) return code;
  return 0;
}

int show_aux_keys() {
  if (open_window(9, 4, 70, 21, 1, 1) != 0) return 0;
  set_window_title(" Auxiliary Keystroke Functions ");
  set_key_help(KEY_HELP_AUX);
  for (const AuxLine &line : AUX_LINES) {
    std::string text = line.text;
    size_t blank = text.find(' ');
    con_gotoxy(8, line.row);
    con_textattr(scheme_attr(4));
    con_cputs(text.substr(0, blank).c_str());
    con_textattr(scheme_attr(5));
    con_cputs(text.substr(blank).c_str());
    add_window_zone(7, line.row - 1, 7 + static_cast<int>(text.size()), line.row - 1, repeat_zone_key, "",
                    line.code);
  }
  int key = read_key();
  close_window();
  return key == MOUSE_WINDOW_ZONE ? 0 : aux_code_of(key);
}

// --- Keys -------------------------------------------------------------------

enum KeyNeeds {
  ANY_TIME,        // acts also in an empty folder
  NEEDS_ROW,       // nothing when no task is highlighted
  NEEDS_RECORD,    // nothing when the current record is the header record
  BEEP_WHEN_EMPTY  // beeps when no task is highlighted
};

struct BrowserKey {
  int code;
  KeyNeeds needs;
  void (*action)(TaskBrowser *b);
};

static const BrowserKey BROWSER_KEYS[] = {
    {KEY_UP, NEEDS_ROW, key_up},
    {KEY_DOWN, NEEDS_ROW, key_down},
    {KEY_PGUP, NEEDS_ROW, key_page_up},
    {KEY_PGDN, NEEDS_ROW, key_page_down},
    {KEY_HOME, NEEDS_ROW, key_home},
    {KEY_END, NEEDS_ROW, key_end},
    {KEY_ENTER, NEEDS_ROW, key_enter},
    {KEY_INS, ANY_TIME, key_insert},
    {'+', ANY_TIME, key_insert},
    {KEY_CTRL_L, ANY_TIME, key_clone},
    {KEY_DEL, NEEDS_RECORD, key_delete},
    {'-', NEEDS_RECORD, key_delete},
    {'T', NEEDS_RECORD, key_tag},
    {'t', NEEDS_RECORD, key_tag},
    {KEY_F10, NEEDS_RECORD, key_memo},
    {KEY_CTRL_F5, ANY_TIME, key_new_search},
    {KEY_F5, BEEP_WHEN_EMPTY, key_repeat_search},
    {KEY_CTRL_S, NEEDS_ROW, key_sort},
    {KEY_CTRL_F, NEEDS_RECORD, key_format},
    {KEY_CTRL_C, BEEP_WHEN_EMPTY, key_close_tagged},
    {KEY_CTRL_T, BEEP_WHEN_EMPTY, key_tag_all},
    {KEY_CTRL_U, BEEP_WHEN_EMPTY, key_untag_all},
    {KEY_CTRL_Z, BEEP_WHEN_EMPTY, key_acknowledge_all},
    {KEY_CTRL_Y, BEEP_WHEN_EMPTY, key_delete_tagged},
    {KEY_CTRL_O, BEEP_WHEN_EMPTY, key_copy},
    {KEY_CTRL_V, BEEP_WHEN_EMPTY, key_move},
    {KEY_CTRL_X, BEEP_WHEN_EMPTY, key_export},
    {KEY_CTRL_I, ANY_TIME, key_import},  // Tab sends the same code
    {KEY_CTRL_P, BEEP_WHEN_EMPTY, key_report},
};

// Alt-keys of the menu bar: queued for the bar, and the browser ends.
static const int MENU_KEYS[] = {KEY_ALT_T, KEY_ALT_P, KEY_ALT_R, KEY_ALT_S, KEY_ALT_I, KEY_ALT_Q};
// Keys that do nothing (clicks are handled after the key is read).
static const int QUIET_KEYS[] = {0, MOUSE_WINDOW_ZONE, MOUSE_BAR_ZONE, MOUSE_KEY_HELP_ZONE, MOUSE_MISS};

template <typename List>
static bool listed(const List &list, int key) {
  for (int k : list)
    if (k == key) return true;
  return false;
}

static void act_on_key(TaskBrowser *b, int key) {
  for (const BrowserKey &entry : BROWSER_KEYS) {
    if (entry.code != key) continue;
    if (entry.needs == NEEDS_ROW && b->row == 0) return;
    if (entry.needs == NEEDS_RECORD && b->folder->current_record == 0) return;
    if (entry.needs == BEEP_WHEN_EMPTY && b->row == 0) return double_beep();
    entry.action(b);
    return;
  }
  if (!listed(QUIET_KEYS, key)) double_beep();
}

// --- Mouse on the list --------------------------------------------------------

// The key reader hands a zone the cell clicked counted from 1 at the list's
// top left corner: list row and column as they are. The zone's context is
// the browser.
static void list_clicked(void *context, const char *, int column, int row, int) {
  TaskBrowser *b = static_cast<TaskBrowser *>(context);
  b->click_column = column;
  b->click_row = row;
}

static void tag_if_first_columns(TaskBrowser *b, int column) {
  if (column < 1 || column > 5) return;
  toggle_tag(&b->current);
  write_current(b);
}

static void act_on_click(TaskBrowser *b) {
  int r = b->click_row, c = b->click_column;
  b->click_row = 0;
  if (r < 1 || r > LIST_ROWS || b->row == 0) return;
  int k = shown_order(b);
  if (r == b->row) return key_enter(b);
  if (r < b->row) {
    draw_current(b, 0);
    step(b, b->row - r, false);
    b->row = r;
  } else {
    TaskRecord walk = b->current;
    int target = b->folder->current_record;
    for (int i = b->row; i < r; ++i) {
      target = walk.next_link[k];
      if (target <= 0 || read_task(b->folder, target, &walk) == -1) return double_beep();
    }
    draw_current(b, 0);
    make_current(b, target);
    b->row = r;
  }
  tag_if_first_columns(b, c);
  draw_current(b, 1);
}

// --- Opening, the loop, leaving -------------------------------------------------

static bool open_browser(TaskBrowser *b) {
  set_key_help(KEY_HELP_BROWSER);
  set_frame_style(0);
  set_explode(1);
  int status = open_window(1, 6, 80, 24, 1, 1);
  set_explode(0);
  set_frame_style(1);
  if (status != 0) return false;
  add_window_zone(0, 0, 79, LIST_ROWS - 1, list_clicked, "", 0, b);
  inset_window(0, 3);
  draw_list_headings(shown_format(b), b->systems_label);
  show_task_count(b->folder->header.task_count);
  if (sort_index_build(&b->index, b->folder) != 0) b->index.usable = 0;
  b->folder->index = &b->index;
  go_first(b);
  return true;
}

static void close_browser(TaskBrowser *b) {
  b->folder->index = nullptr;
  close_window();
  set_key_help(KEY_HELP_MENU);
}

// Writes the folder back after an action; a failed write says so once.
static void write_back_folder(TaskFolder *folder) {
  if (folder->file && record_file_write_back(folder->file) != 0) show_write_error();
}

void run_task_browser(TaskFolder *folder, const char *directory, const char *today, const char *systems_label,
                      ConfigRecord *settings, const ReportSettings *report_settings,
                      const TaskFormPeople *people, const BrowserReport *reports) {
  if (!folder->file) return;
  TaskBrowser browser;
  browser.directory = directory;
  browser.settings = settings;
  browser.report_settings = report_settings;
  browser.people = people;
  browser.reports = reports;
  browser.folder = folder;
  browser.today = today;
  browser.systems_label = systems_label;
  HelpScope help("TSKSCR");
  DialScope dialing(&browser.dial);
  if (!open_browser(&browser)) return;
  for (;;) {
    int key = read_key();
    if (key == KEY_ESC || shutdown_requested) break;
    if (listed(MENU_KEYS, key)) {
      pending_menu_key = static_cast<unsigned char>(key);
      break;
    }
    if (key == KEY_CTRL_K) {
      key = show_aux_keys();
      set_key_help(KEY_HELP_BROWSER);
    }
    act_on_key(&browser, key);
    if (browser.click_row) act_on_click(&browser);
    // A transfer that could not reopen the folder ends the program.
    if (!folder->file) break;
    write_back_folder(folder);
  }
  close_browser(&browser);
}
