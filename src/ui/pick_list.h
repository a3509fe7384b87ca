// Pick lists: a pop-up window of short names in several columns, sorted
// without regard to case, from which the user chooses one with the cursor
// keys, a first letter or the mouse. The names come from caller callbacks;
// pick_file lists the files of a directory that match a pattern.
#pragma once
#include <cstdint>

// A name holds up to 29 characters and its terminating zero. Buffers handed
// to the item callbacks and the result buffers are at least this big.
constexpr int PICK_NAME_SIZE = 30;

// Fills buffer with the first name and returns non-zero, or returns 0 when
// there is no name at all. `source` is the caller's value, passed through to
// both callbacks: the state of the caller's search travels in it.
typedef int (*PickFirstItem)(void *source, char *buffer);
// Fills buffer with the next name and returns non-zero, or 0 when done.
typedef int (*PickNextItem)(void *source, char *buffer);
// Edits a fetched name in place before it is stored (may be null).
typedef void (*PickItemFilter)(char *buffer);

struct PickItem {
  char name[PICK_NAME_SIZE];
  PickItem *previous;
  PickItem *next;
};

// The state of the one list that is open at a time (lists do not nest).
struct PickList {
  PickItem *items;  // head of the doubly linked list, ascending order
  PickItem *tail;   // its last item
  int16_t count;
  int16_t current;      // index (from 0) of the highlighted item
  int16_t screen_row;   // window row (from 1) of the highlighted item
  int16_t columns;      // items per row
  int16_t column_width;
  int16_t page_rows;    // rows of items that fit the window
  int16_t click_x, click_y;  // last click in the item area, from 1; 0 = none
};

// Shows the list and returns when the user has chosen or cancelled. `result`
// (PICK_NAME_SIZE bytes) receives the chosen name as stored, or an empty
// string after Esc or when there were no names ("No Matches Exist").
// left/top: the window's top-left corner on the screen; width/height: its
// requested outer size; help_id is current_help_id while the list is open.
void pick_list(void *source, char *result, int left, int top, int width, int height,
               int column_width, const char *title, PickFirstItem first_item,
               PickNextItem next_item, PickItemFilter item_filter, const char *help_id);

// A pick list of the files in `directory` that match `pattern` ("*.TSK"),
// shown and returned by their base names (INBASKET for INBASKET.TSK).
void pick_file(const char *directory, const char *pattern, const char *title, char *result,
               const char *help_id);
