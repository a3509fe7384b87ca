#include "tasks/sort_orders.h"

#include "store/text_helpers.h"

const char SORT_MENU_TITLE[] = "Pick Sort";

namespace {

struct SortOrderText {
  const char *name;  // null: the systems label
  const char *line;  // after "Sorted by "; null: the systems label
};

const SortOrderText SORT_ORDERS[SORT_ORDER_COUNT] = {
    {"Priority", "Priority"},       {"Name", "Name of Assignee"}, {"Task", "Task Number"},
    {"Date", "Date Recorded"},      {"Deadline", "Deadline"},     {nullptr, nullptr},
    {"Start Date", "Start Date"},
};

// The hot letters of the fixed items, which the systems label must avoid. A
// select menu matches letters in upper case, so each is given in both cases:
// "Department" must not take the "p" of Priority.
const char SORT_MENU_HEAD[] = "~Priority   ^shelp1|~Name^shelp1|~Task^shelp1|~Date^shelp1|D~eadline^shelp1|";
const char SORT_MENU_USED[] = "PNTDEApntdea";
const char SORT_MENU_TAIL[] = "^shelp1|St~art Date^shelp1";

bool valid_order(int order) { return order >= 0 && order < SORT_ORDER_COUNT; }

}  // namespace

const char *sort_order_name(int order, const char *systems_label) {
  if (!valid_order(order)) return "";
  return SORT_ORDERS[order].name ? SORT_ORDERS[order].name : systems_label;
}

std::string sort_order_line(int order, const char *systems_label) {
  if (!valid_order(order)) return "";
  return std::string("Sorted by ") + (SORT_ORDERS[order].line ? SORT_ORDERS[order].line : systems_label);
}

std::string sort_menu_text(const char *systems_label) {
  return hotkey_label(SORT_MENU_HEAD, systems_label, SORT_MENU_USED, SORT_MENU_TAIL);
}
