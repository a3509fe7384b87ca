// The help viewer. One viewer is open at a time (the key reader does not
// open it again while in_help is set); its state lives in a HelpView for
// the duration of show_help, and the mouse-zone callback finds it through
// active_view because zones carry no context of their own.
#include "ui/help_viewer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/key_reader.h"
#include "ui/messages.h"
#include "ui/key_help.h"
#include "ui/mouse_zones.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace {

// Shows one help topic at a time in a popup and runs its own key loop until Esc, a shutdown
// request or a topic that cannot be shown. show_help finds the topic's offset, saves the screen
// state and opens the window; show_topic decodes the text and show_page draws one page, rebuilding
// the link list and mouse zones. Keys and clicks meet in run_viewer, because the mouse callbacks
// just set a mark or push a key. help_open must have succeeded before topics can be shown, and
// active_view is set just while the loop runs.
const char DEFAULT_TOPIC[] = "_DEFAULT";
const char HELP_TITLE[] = " Help ";

// The window and its text area, in screen coordinates.
constexpr int WINDOW_LEFT = 5, WINDOW_TOP = 3, WINDOW_RIGHT = 74, WINDOW_BOTTOM = 22;
// The text area is 66 columns by 18 rows. With the label on area row 1, the 16 lines of a page
// take rows 2 to 17.
constexpr int AREA_LEFT = 7, AREA_TOP = 4, AREA_RIGHT = 72, AREA_BOTTOM = 21;
constexpr int AREA_WIDTH = AREA_RIGHT - AREA_LEFT + 1;
constexpr int WINDOW_SCHEME = 3;
// "Page 1 of 3" has 11 characters, so from column 56 it ends at 66, the last column of the area.
constexpr int PAGE_LABEL_COLUMN = 56;  // of the text area
constexpr int FIRST_TEXT_ROW = 2;      // of the text area, below the page label
constexpr long CLICK_PAUSE_MS = 250;

constexpr int ATTR_TEXT = 4, ATTR_LINK = 5, ATTR_SELECTED = 6;

// Footer labels, each 11 characters: the border alone, or the page keys.
const char FOOTER_NONE[] = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
const char FOOTER_PGDN[] = "\xC4\xC4\xC4\xC4\xC4 PgDn ";
const char FOOTER_PGUP[] = "\xC4\xC4\xC4\xC4\xC4 PgUp ";
// footer_clicked relies on this layout: with the first character at screen column 62, PgUp stands
// at 63 to 66 and PgDn at 68 to 71. The one-key labels put their key at 68 to 71 too.
const char FOOTER_BOTH[] = " PgUp/PgDn ";

// The LINK-GUIDE key line on row 25: key names in the scheme's column 4,
// their meaning in column 5.
struct KeyLinePart {
  const char *text;
  int is_key;
};
// The parts are drawn end to end from KEY_LINE_COLUMN, so changing the length of one moves those
// after it, and KEY_LINE_ZONES must then be changed by hand.
const KeyLinePart KEY_LINE[] = {
    {"ALT/F1", 1}, {" Prev Topic  ", 0}, {"\x18\x19\x1b\x1a-", 1}, {"Pick Topic  ", 0},
    {"<\xC4\xD9-", 1},  {"Go To Topic  ", 0}, {"ESC-", 1},             {"Exit LINK-GUIDE", 0},
};
constexpr int KEY_LINE_COLUMN = 5;

// Mouse zones of the key line: the key each pushes.
struct KeyLineZone {
  int first, last, key;
};
// Columns are inclusive and leave out the blanks after each meaning: "ALT/F1" covers 5 to 10 and "
// Prev Topic" 11 to 21, then two blanks bring the next part to 24.
const KeyLineZone KEY_LINE_ZONES[] = {
    {5, 21, KEY_ALT_F1}, {24, 38, KEY_DOWN}, {41, 55, KEY_ENTER}, {58, 76, KEY_ESC}};

struct HelpLink {
  char topic[HELP_LINK_NAME_SIZE];
  char text[HELP_LINK_TEXT_SIZE];
  unsigned char x, y;  // of the shown text, within the text area
};

// text is allocated and deleted by show_help. The links, selected and clicked belong to the page
// on display and are reset by show_page, with -1 meaning none, while history outlives topic
// changes.
struct HelpView {
  char *text = nullptr;
  int lines = 0, pages = 0, page = 0;
  long shown = HELP_NOT_FOUND;
  std::vector<HelpLink> links;  // of the page shown, in order; a ring
  int selected = -1;
  int clicked = -1;
  std::vector<long> history;  // offsets; history[0] is the bottom mark
  const char *footer = FOOTER_NONE;
};

HelpFile help_file;
bool viewer_installed = false;
HelpView *active_view = nullptr;

// LEAVE makes run_viewer return. SHOWN also covers a refused action, such as a beep, where the
// current page stays up.
enum ShowResult { SHOWN = 0, LEAVE = 1 };

// x and y count from 1 within the text area, so 1, 1 is screen column 7, row 4. Characters past
// column 66 are dropped, which keeps long lines off the border.
void put_area(int x, int y, const char *text, int length, int attribute) {
  con_textattr(attribute);
  for (int i = 0; i < length && x + i <= AREA_WIDTH; ++i)
    put_cell((unsigned char)text[i], AREA_TOP + y - 1, AREA_LEFT + x + i - 1);
}

void select_text_area() { con_window(AREA_LEFT, AREA_TOP, AREA_RIGHT, AREA_BOTTOM); }

void draw_link(const HelpView *view, int index) {
  const HelpLink &link = view->links[(size_t)index];
  int attribute = scheme_attr(index == view->selected ? ATTR_SELECTED : ATTR_LINK);
  put_area(link.x, link.y, link.text, (int)strlen(link.text), attribute);
}

void select_link(HelpView *view, int index) {
  // The new index is stored before either link is redrawn, since draw_link picks the colour by
  // comparing with selected; otherwise the old link would stay highlighted.
  int previous = view->selected;
  view->selected = index;
  if (previous >= 0) draw_link(view, previous);
  if (index >= 0) draw_link(view, index);
}

// Leaves a mark in clicked and does no drawing; run_viewer acts on it when read_key returns
// MOUSE_WINDOW_ZONE.
void link_clicked(void *, const char *label, int, int, int) {
  if (!active_view) return;
  for (size_t i = 0; i < active_view->links.size(); ++i)
    if (strcmp(active_view->links[i].text, label) == 0) {
      active_view->clicked = (int)i;
      return;
    }
}

// A click on the page keys in the bottom border.
void footer_clicked(void *, const char *, int x, int, int) {
  if (!active_view) return;
  // The label is told apart by its address, not its characters, so footer must point at one of the
  // FOOTER_ arrays, as footer_for ensures.
  const char *footer = active_view->footer;
  if (footer == FOOTER_BOTH && x >= 63 && x <= 66)
    push_key(KEY_PGUP);
  else if ((footer == FOOTER_BOTH || footer == FOOTER_PGDN) && x >= 68 && x <= 71)
    push_key(KEY_PGDN);
  else if (footer == FOOTER_PGUP && x >= 68 && x <= 71)
    push_key(KEY_PGUP);
}

// One line: plain pieces in the text attribute, links in the link
// attribute, each link recorded and given a mouse zone.
void render_line(HelpView *view, const char *line, const char *end, int y) {
  int x = 1;
  HelpPiece piece;
  // next_help_piece returns where to go on, or null at the end of the line. x follows the shown
  // text, so hidden topic names take no columns.
  while ((line = next_help_piece(line, end, &piece))) {
    if (!piece.is_link) {
      put_area(x, y, piece.text, piece.length, scheme_attr(ATTR_TEXT));
      x += piece.length;
      continue;
    }
    // A link with no visible character is left out of the list, so the arrow keys cannot stop on
    // something the user cannot see.
    if (piece.length == 0 || x > AREA_WIDTH) continue;
    HelpLink link{};
    memcpy(link.topic, piece.topic, sizeof link.topic);
    memcpy(link.text, piece.text, (size_t)piece.length);
    link.text[piece.length] = 0;
    link.x = (unsigned char)x;
    link.y = (unsigned char)y;
    put_area(x, y, link.text, piece.length, scheme_attr(ATTR_LINK));
    // The zone ends with the visible part: a 10-character link at column 60 would reach 69, so
    // last becomes 66. Zone coordinates count from 0, hence the subtractions.
    int last = x + piece.length - 1 > AREA_WIDTH ? AREA_WIDTH : x + piece.length - 1;
    add_window_zone(x - 1, y - 1, last - 1, y - 1, link_clicked, link.text, 0);
    view->links.push_back(link);
    x += piece.length;
  }
}

// The single-page test comes first, because page 0 is then both first and last and would otherwise
// offer PgDn.
const char *footer_for(const HelpView *view) {
  if (view->pages == 1) return FOOTER_NONE;
  if (view->page == 0) return FOOTER_PGDN;
  if (view->page == view->pages - 1) return FOOTER_PGUP;
  return FOOTER_BOTH;
}

void show_page(HelpView *view) {
  select_text_area();
  con_textattr(scheme_attr(ATTR_TEXT));
  con_clrscr();
  char label[32];
  snprintf(label, sizeof label, "Page %d of %d", view->page + 1, view->pages);
  put_area(PAGE_LABEL_COLUMN, 1, label, (int)strlen(label), scheme_attr(ATTR_TEXT));
  view->footer = footer_for(view);
  set_window_footer(view->footer, 0);
  select_text_area();
  clear_window_zones();
  view->links.clear();
  // selected must be -1 before select_link runs below, or that would redraw an index of the old
  // page in the new list.
  view->selected = view->clicked = -1;
  for (int i = 0; i < HELP_PAGE_LINES; ++i) {
    const char *end;
    const char *line = help_line(view->text, view->page * HELP_PAGE_LINES + i, &end);
    if (!line) break;
    render_line(view, line, end, FIRST_TEXT_ROW + i);
  }
  if (!view->links.empty()) select_link(view, 0);
  con_textattr(scheme_attr(ATTR_TEXT));
}

// Decodes and shows the topic at `offset` from its first page. LEAVE when
// it cannot be shown (the alert has been given).
ShowResult show_topic(HelpView *view, long offset) {
  select_text_area();
  con_clrscr();
  LzwResult result = read_help_topic(&help_file, offset, view->text);
  // Lack of memory is not fatal here: the text is made empty and the viewer stays open, so the
  // user can still go back. Other failures close it.
  if (result == LZW_NO_MEMORY) {
    show_alert(0, 10, "Unable to Allocate Table Space");
    view->text[0] = 0;
  } else if (result != LZW_OK) {
    show_alert(0, 10, "Help File Damaged - Help Closed");
    return LEAVE;
  }
  view->lines = help_line_count(view->text);
  view->pages = help_page_count(view->lines);
  if (view->pages > HELP_MAX_PAGES) {
    show_alert(0, 10, "Number of Pages Exceeded");
    return LEAVE;
  }
  // Stored once the topic has passed the checks; follow_link later pushes this offset as the place
  // to return to.
  view->shown = offset;
  view->page = 0;
  show_page(view);
  return SHOWN;
}

ShowResult follow_link(HelpView *view) {
  if (view->selected < 0) {
    con_beep();
    return SHOWN;
  }
  long offset = help_lookup(view->links[(size_t)view->selected].topic);
  if (offset == HELP_NOT_FOUND) offset = help_lookup(DEFAULT_TOPIC);
  if (offset == HELP_NOT_FOUND) {
    show_alert(0, 10, "No Help Available");
    select_text_area();
    return SHOWN;
  }
  // The push must come before show_topic, which overwrites shown with the new offset.
  view->history.push_back(view->shown);
  return show_topic(view, offset);
}

// history[0] is no topic, so one entry means there is nowhere to go. Starting at A the list is
// [0]; following a link to B makes it [0, A]; going back pops A and leaves [0].
ShowResult go_back(HelpView *view) {
  if (view->history.size() <= 1) {
    con_beep();
    return SHOWN;
  }
  long offset = view->history.back();
  view->history.pop_back();
  return show_topic(view, offset);
}

void turn_page(HelpView *view, int step) {
  int page = view->page + step;
  if (page < 0 || page >= view->pages) {
    con_beep();
    return;
  }
  view->page = page;
  show_page(view);
}

void step_link(HelpView *view, int step) {
  int count = (int)view->links.size();
  if (count == 0) return;
  // Adding count keeps the remainder from going negative: from link 0 of 5, a step of -1 gives (0
  // - 1 + 5) % 5 = 4, the last link.
  select_link(view, (view->selected + step + count) % count);
}

void draw_key_line() {
  // The scheme is a global shared with the other windows, so it is put back once the row is drawn.
  int saved = current_scheme;
  set_color_scheme(color_mode ? 1 : 0);
  int attribute = scheme_attr(5);
  for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
    con_textattr(attribute);
    put_cell(' ', SCREEN_ROWS, column);
  }
  int column = KEY_LINE_COLUMN;
  for (const KeyLinePart &part : KEY_LINE) {
    con_textattr(scheme_attr(part.is_key ? 4 : 5));
    for (const char *c = part.text; *c; ++c) put_cell((unsigned char)*c, SCREEN_ROWS, column++);
  }
  set_color_scheme(saved);
}

// The footer zone has a callback because its key depends on the page and the column clicked; the
// key line zones carry fixed keys and need none.
void add_viewer_zones() {
  add_key_help_zone(62, WINDOW_BOTTOM, 71, WINDOW_BOTTOM, footer_clicked, "", 0);
  for (const KeyLineZone &zone : KEY_LINE_ZONES)
    add_key_help_zone(zone.first, SCREEN_ROWS, zone.last, SCREEN_ROWS, nullptr, "", zone.key);
}

// The key loop, until Esc or a topic that cannot be shown.
void run_viewer(HelpView *view) {
  for (;;) {
    int key = read_key();
    ShowResult result = SHOWN;
    switch (key) {
      case KEY_UP:
      case KEY_LEFT: step_link(view, -1); break;
      case KEY_DOWN:
      case KEY_RIGHT: step_link(view, 1); break;
      case KEY_PGUP: turn_page(view, -1); break;
      case KEY_PGDN: turn_page(view, 1); break;
      case KEY_ENTER: result = follow_link(view); break;
      case KEY_ALT_F1: result = go_back(view); break;
      case KEY_ESC: return;
      case MOUSE_WINDOW_ZONE:
        // The link is highlighted and held for a moment so that the user sees the choice, then
        // Enter is pushed, so a click takes the same path as the keyboard.
        if (view->clicked >= 0) {
          select_link(view, view->clicked);
          view->clicked = -1;
          clock_delay_ms(CLICK_PAUSE_MS);
          push_key(KEY_ENTER);
        }
        break;
      case MOUSE_BAR_ZONE:
      case MOUSE_KEY_HELP_ZONE:
      case MOUSE_MISS: break;
      default: con_beep(); break;
    }
    // Checked after each key, so a shutdown request ends the loop even if the last key did
    // nothing.
    if (result == LEAVE || shutdown_requested) return;
  }
}

void viewer_hook(const char *help_id) { show_help(HELP_TITLE, help_id); }

}  // namespace

int help_open(const char *fallback_directory, const char *file_name) {
  // Closing first lets help_open be called again without leaking the earlier stream.
  help_close();
  help_viewer = viewer_hook;
  viewer_installed = true;
  help_file.stream = open_help_file(fallback_directory, file_name);
  if (!help_file.stream) return 0;
  if (!read_help_index(&help_file)) show_alert(0, 10, "Error Reading Header");
  return 1;
}

void help_close() {
  // The hook is cleared only if it is still this viewer's, so another one installed since then is
  // left in place.
  if (viewer_installed && help_viewer == viewer_hook) help_viewer = nullptr;
  viewer_installed = false;
  help_file.index.clear();
  help_file.index.shrink_to_fit();
  if (help_file.stream) fclose(help_file.stream);
  help_file.stream = nullptr;
}

long help_lookup(const char *name) { return help_lookup_in(&help_file, name); }

const HelpFile *open_help_file_handle() { return &help_file; }

void show_help(const char *window_title, const char *help_id) {
  uint16_t saved_row[SCREEN_COLUMNS];
  // Row 25 lies outside the popup, so closing the window would not bring it back; it is saved here
  // before draw_key_line covers it.
  con_gettext(1, SCREEN_ROWS, SCREEN_COLUMNS, SCREEN_ROWS, saved_row);
  HelpView view;
  view.text = new (std::nothrow) char[HELP_TEXT_SIZE];
  if (!view.text) {
    show_alert(0, 10, "Unable to Allocate Buffer Space");
    return;
  }
  if (!help_file.stream) {
    show_alert(0, 10, "No Help File");
    delete[] view.text;
    return;
  }
  long offset = help_lookup(help_id);
  if (offset == HELP_NOT_FOUND) offset = help_lookup(DEFAULT_TOPIC);
  if (offset == HELP_NOT_FOUND) {
    show_alert(0, 10, "No Help Text");
    delete[] view.text;
    return;
  }
  // The bottom mark that go_back stops at; it is not used as an offset.
  view.history.push_back(0);
  int left, top, right, bottom;
  con_get_window(&left, &top, &right, &bottom);
  int saved_x = con_wherex(), saved_y = con_wherey(), saved_attribute = con_getattr();

  draw_key_line();
  // If the popup cannot be opened, the code after this block still frees the text and restores row
  // 25, which is already overwritten.
  if (open_popup(WINDOW_LEFT, WINDOW_TOP, WINDOW_RIGHT, WINDOW_BOTTOM, WINDOW_SCHEME, 1) == 0) {
    set_cursor_shape(CURSOR_HIDDEN);
    set_window_title(window_title);
    add_viewer_zones();
    active_view = &view;
    if (show_topic(&view, offset) == SHOWN) run_viewer(&view);
    active_view = nullptr;
    clear_key_help_zones();
    close_window();
  }
  delete[] view.text;
  con_window(left, top, right, bottom);
  con_textattr(saved_attribute);
  con_gotoxy(saved_x, saved_y);
  mouse_hide_keep();
  con_puttext(1, SCREEN_ROWS, SCREEN_COLUMNS, SCREEN_ROWS, saved_row);
  mouse_unhide();
  // KEY_HELP_NONE redraws the last mode's line and registers its mouse zones again, which
  // clear_key_help_zones removed above.
  set_key_help(KEY_HELP_NONE);
}
