// The resource browser on the memory console: adding, changing, deleting,
// tagging and finding people, the keys at the ends of the list, clicks, and
// write failures reaching the user.
#include <cstring>
#include <string>
#include <vector>

#include "people/screens/resource_browser.h"
#include "people_fixture.h"
#include "ui/dialer.h"

namespace {

class Browser : public PeopleScreenTest {
 protected:
  // The keys that add a person through the form (F6 accepts it).
  static Keys adding(const char *name, const char *department, const char *phone = "",
                     const char *street = "") {
    return Keys{KEY_INS} + text(name) + Keys{KEY_TAB} + text(department) + Keys{KEY_TAB} + text(street) +
           Keys{KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB} + text(phone) + Keys{KEY_F6};
  }
  static void add_keys(const char *name, const char *department, const char *phone = "",
                       const char *street = "") {
    for (int key : adding(name, department, phone, street)) keyboard_queue_key(key);
  }
  // "DEPT/Name" of every person in list order.
  std::vector<std::string> people() {
    std::vector<std::string> names;
    ResourceWalk walk;
    ResourceRecord person;
    for (int r = resource_walk_first(&resources, &walk, &person); r != 0; r = resource_walk_next(&walk, &person)) {
      std::string name(person.name), department(person.department);
      name.erase(name.find_last_not_of(' ') + 1);
      department.erase(department.find_last_not_of(' ') + 1);
      names.push_back(department + "/" + name);
    }
    return names;
  }
  ResourceRecord person_named(const char *wanted) {
    ResourceWalk walk;
    ResourceRecord person;
    for (int r = resource_walk_first(&resources, &walk, &person); r != 0; r = resource_walk_next(&walk, &person))
      if (strncmp(person.name, wanted, strlen(wanted)) == 0) return person;
    ADD_FAILURE() << wanted << " not found";
    return person;
  }
  // The name shown on list row `row` (screen row 8 + row).
  static std::string shown_name(const ScreenShot &shot, int row) {
    std::string name = shot.text(5, 8 + row, 14);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }
  // The list row shown highlighted, 0 when none.
  static int current_row(const ScreenShot &shot) {
    for (int row = 1; row <= 15; ++row)
      if (shot.attr(10, 8 + row) == 94) return row;
    return 0;
  }
  void browse() {
    keys({KEY_ESC});
    run_browser();
  }
};

TEST_F(Browser, PeopleAreListedByDepartmentThenName) {
  add_keys("Al", "B");
  add_keys("Joe", "A");
  add_keys("Zed", "A");
  keys({KEY_F1});
  browse();
  EXPECT_EQ(people(), (std::vector<std::string>{"A/Joe", "A/Zed", "B/Al"}));
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].help, "RESSCR");
  EXPECT_TRUE(shots[0].shows("Name        Serial        Dept.            Phone           Mail Code"));
  EXPECT_EQ(shown_name(shots[0], 1), "Joe");
  EXPECT_EQ(shown_name(shots[0], 2), "Zed");
  EXPECT_EQ(shown_name(shots[0], 3), "Al");
  // The last one added is current; serials count from the counter file.
  EXPECT_EQ(current_row(shots[0]), 2);
  EXPECT_EQ(shots[0].text(19, 9, 10), "0000000002");
  EXPECT_EQ(top_window, nullptr);
  // Each person got a calendar chain of its own, a copy of the company's.
  ResourceRecord zed = person_named("Zed");
  ASSERT_GT(static_cast<int>(zed.calendar_head), 0);
  EXPECT_EQ(calendar_day_tenths(&calendar, zed.calendar_head, 3, 7, 126), 0);  // a Saturday
  EXPECT_EQ(calendar_day_tenths(&calendar, zed.calendar_head, 3, 9, 126), DAY_DEFAULT);
}

TEST_F(Browser, ChangingOnlyThePhoneKeepsThePlaceADepartmentChangeMovesIt) {
  add_keys("Ann", "A", "555-1000");
  add_keys("Bob", "B", "555-2000");
  // Home on Ann, Enter: Tab to the phone and type over it.
  keys({KEY_HOME, KEY_ENTER, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB});
  type("777");
  keys({KEY_F6, KEY_F1});
  // Then Ann moves behind Bob with department C.
  keys({KEY_ENTER, KEY_TAB});
  type("C");
  keys({KEY_F6, KEY_F1});
  browse();
  EXPECT_EQ(people(), (std::vector<std::string>{"B/Bob", "C/Ann"}));
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shown_name(shots[0], 1), "Ann");
  EXPECT_EQ(shots[0].text(45, 9, 8), "777-1000");
  EXPECT_EQ(current_row(shots[0]), 1);
  EXPECT_EQ(shown_name(shots[1], 1), "Bob");
  EXPECT_EQ(shown_name(shots[1], 2), "Ann");
  EXPECT_EQ(current_row(shots[1]), 2);
}

TEST_F(Browser, CancelledChangeAndAdditionSaySoAndKeepTheSerialCounter) {
  script(adding("Ann", "A") + Keys{KEY_ENTER} + text("Zoe") + Keys{KEY_ESC},
         {Keys{KEY_INS} + text("Tim") + Keys{KEY_ESC}, adding("Bea", "A") + Keys{KEY_ESC}});
  run_browser();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[0].shows("No Changes in Detail Window"));
  EXPECT_TRUE(shots[1].shows("Data Not Added"));
  EXPECT_EQ(people(), (std::vector<std::string>{"A/Ann", "A/Bea"}));
  EXPECT_EQ(+person_named("Bea").serial, 2);  // the cancelled addition gave its number back
  // The record it had is free again: Bea took it.
  EXPECT_EQ(record_file_slot_count(resources.file), 4u);
}

TEST_F(Browser, FindMatchesTheStreetAndF5RepeatsFromTheNextPerson) {
  Keys find = Keys{KEY_CTRL_F5} + text("smith") + Keys{KEY_ENTER};
  script(adding("Ann", "A", "", "Smith Road") + adding("Bob", "A", "", "Main Street") +
             adding("Cy", "A", "", "Smithfield") + Keys{KEY_HOME, KEY_F5},  // no search string yet
         {find,                                 // on Ann, "F5 Repeats Search"
          Keys{KEY_F1, KEY_F5, KEY_F1, KEY_F5},  // on Cy, then nothing after Cy
          Keys{KEY_CTRL_F5, KEY_ESC},            // cancelled: the string stays
          Keys{KEY_HOME, KEY_F5, KEY_F1, KEY_ESC}});
  run_browser();
  ASSERT_EQ(shots.size(), 7u);
  EXPECT_TRUE(shots[0].shows("No Search String"));
  EXPECT_EQ(current_row(shots[1]), 1);  // after the find (its flash message has gone)
  EXPECT_EQ(current_row(shots[2]), 1);
  EXPECT_EQ(current_row(shots[3]), 3);
  EXPECT_TRUE(shots[4].shows("No Match Found"));
  EXPECT_TRUE(shots[5].shows("Find Canceled"));
  EXPECT_EQ(current_row(shots[6]), 3);  // from Ann's successor: Cy
}

TEST_F(Browser, DeletingTheOnlyPersonLeavesAnEmptyListInWhichInsStillAdds) {
  add_keys("Ann", "A");
  keys({KEY_DEL, 'Y', KEY_F1});
  keys({KEY_ENTER, KEY_DEL, 'T', KEY_F10, KEY_UP, KEY_F1});  // nothing happens on an empty list
  add_keys("Bob", "B");
  keys({KEY_F1});
  browse();
  EXPECT_EQ(people(), (std::vector<std::string>{"B/Bob"}));
  // Ann's chain (the first personal one, record 1) was released with her.
  CalendarYear year;
  EXPECT_EQ(record_file_read(calendar.file, 1, &year) & RECORD_IN_USE, RECORD_IN_USE);  // Bob's now
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(current_row(shots[0]), 0);
  EXPECT_EQ(shown_name(shots[0], 1), "");
  EXPECT_EQ(current_row(shots[1]), 0);
  EXPECT_EQ(shown_name(shots[2], 1), "Bob");
  EXPECT_EQ(static_cast<int>(person_named("Bob").calendar_head), 1);  // the released record was taken again
}

TEST_F(Browser, F8DialsTheCurrentPersonsPhoneAndCannotDialOnAnEmptyList) {
  dialer_init('0', "", "", "");  // no port: F8 with a number asks for -P
  script({KEY_F8}, {adding("Ann", "A", "555-1000") + Keys{KEY_F8}, Keys{KEY_ESC}});
  run_browser();
  dialer_shutdown();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_TRUE(shots[0].shows("Cannot Dial Here"));
  EXPECT_TRUE(shots[1].shows("-p Command Line Option Required to Init Dialer"));
  EXPECT_EQ(dial_source(), nullptr);  // nothing to dial once the browser is left
}

TEST_F(Browser, DeleteMakesTheNextPersonCurrentOrThePreviousAfterTheLast) {
  add_keys("Ann", "A");
  add_keys("Bob", "A");
  add_keys("Cy", "A");
  keys({KEY_HOME, KEY_DOWN, KEY_DEL, 'N', KEY_DEL, 'Y', KEY_F1});
  keys({KEY_DEL, 'Y', KEY_F1});
  browse();
  EXPECT_EQ(people(), (std::vector<std::string>{"A/Ann"}));
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shown_name(shots[0], 2), "Cy");
  EXPECT_EQ(current_row(shots[0]), 2);
  EXPECT_EQ(shown_name(shots[1], 2), "");
  EXPECT_EQ(current_row(shots[1]), 1);
}

TEST_F(Browser, MovementBeepsAtTheEndsAndScrollsAtTheEdgeRows) {
  for (char c = 'A'; c <= 'T'; ++c) {  // 20 people
    char name[2] = {c, 0};
    int record = add_person("D", name);
    ASSERT_GT(record, 0);
  }
  int beeps = console_beep_count();
  keys({KEY_UP, KEY_F1});  // at the first person
  for (int i = 0; i < 15; ++i) keys({KEY_DOWN});
  keys({KEY_F1, KEY_END, KEY_DOWN, KEY_F1, KEY_PGUP, KEY_F1});
  browse();
  EXPECT_EQ(console_beep_count() - beeps, 2);
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shown_name(shots[0], 1), "A");
  // 15 downs: the list scrolled one row, P is current on the last row.
  EXPECT_EQ(shown_name(shots[1], 1), "B");
  EXPECT_EQ(shown_name(shots[1], 15), "P");
  EXPECT_EQ(current_row(shots[1]), 15);
  // End redraws around T: ten predecessors above it.
  EXPECT_EQ(shown_name(shots[2], 11), "T");
  EXPECT_EQ(current_row(shots[2]), 11);
  // PgUp goes back 14 people: F, with ten above it from A on... five.
  EXPECT_EQ(shown_name(shots[3], current_row(shots[3])), "F");
}

TEST_F(Browser, TagByKeyAndByClickAndClicksChooseRows) {
  add_keys("Ann", "A");
  add_keys("Bob", "A");
  add_keys("Cy", "A");
  // Each F1 shows the screen, then clicks: on Cy's tag columns, on Bob's
  // name, on Bob again (the current row: Enter, the form, left with Esc).
  // The key reader takes a click once no key waits: each step clicks, lets
  // the key reader record it, then queues what follows.
  auto clicking = [](int column, int row, std::vector<int> then) {
    return [column, row, then] {
      click(column, row);
      EXPECT_EQ(read_key(), MOUSE_WINDOW_ZONE);
      keyboard_queue_key(KEY_F9);  // a key the browser ignores: the click is taken before it
      for (int key : then) keyboard_queue_key(key);
    };
  };
  at_help = {clicking(3, 11, {KEY_F1}), clicking(30, 10, {KEY_F1}),
             clicking(30, 10, {KEY_F1, KEY_ESC, KEY_ENTER, KEY_F1, KEY_ESC}), nullptr, nullptr};
  keys({KEY_HOME, 't', KEY_F1});
  run_browser();
  EXPECT_TRUE(person_named("Ann").flags & RESOURCE_TAGGED);
  EXPECT_TRUE(person_named("Cy").flags & RESOURCE_TAGGED);
  EXPECT_FALSE(person_named("Bob").flags & RESOURCE_TAGGED);
  ASSERT_EQ(shots.size(), 5u);
  EXPECT_EQ(shots[0].chr(2, 9), 16);
  EXPECT_EQ(current_row(shots[1]), 3);
  EXPECT_EQ(shots[1].chr(2, 11), 16);
  EXPECT_EQ(current_row(shots[2]), 2);
  EXPECT_TRUE(shots[3].shows("Resource Details"));  // the click on the current row
  EXPECT_EQ(current_row(shots[4]), 2);
}

TEST_F(Browser, AltKeysLeaveForTheMenuBarAndOtherKeysBeep) {
  int beeps = console_beep_count();
  keys({'x', KEY_ALT_R});
  run_browser();
  EXPECT_EQ(pending_menu_key, KEY_ALT_R);
  EXPECT_EQ(console_beep_count() - beeps, 1);
  EXPECT_EQ(top_window, nullptr);
  EXPECT_EQ(key_help_mode, KEY_HELP_MENU);
}

TEST_F(Browser, ZipTakesDigitsDashBlankAndSlashOnly) {
  script(Keys{KEY_INS} + text("Ann") + Keys{KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB, KEY_TAB} + text("12a") +
             Keys{KEY_TAB},
         {Keys{KEY_HOME} + text("1-2/3     ") + Keys{KEY_F6, KEY_ESC}});
  run_browser();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("Invalid"));
  EXPECT_EQ(std::string(person_named("Ann").zip, 10), "1-2/3     ");
}

}  // namespace
