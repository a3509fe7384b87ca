// The assigned-person check and the "GENPICK" pick list over the people of
// RES.DB.
#include <cstring>
#include <string>

#include "people/screens/resource_pick.h"
#include "people_fixture.h"
#include "ui/key_reader.h"

namespace {

class ResourcePick : public PeopleTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PeopleTest::SetUp());
    ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  }
  // The field as the form holds it: 12 positions and a NUL.
  std::string check(const char *typed, int *valid) {
    char field[13];
    snprintf(field, sizeof field, "%-12s", typed);
    *valid = resource_name_valid(&resources, field);
    return field;
  }
};

TEST_F(ResourcePick, NameCheckTakesTbdAndStoredNames) {
  add_person("A", "Jones");
  add_person("B", "Mary Ann");
  struct Case {
    const char *typed, *stored;
    int valid;
  } cases[] = {
      {"tbd", "TBD         ", 1},      {"TbD  ", "TBD         ", 1},
      {"jones", "Jones       ", 1},    {"JONES", "Jones       ", 1},
      {"mary ann", "Mary Ann    ", 1}, {"mary", "mary        ", 0},
      {"jone", "jone        ", 0},     {"smith", "smith       ", 0},
  };
  for (const Case &c : cases) {
    int valid = -1;
    EXPECT_EQ(check(c.typed, &valid), c.stored) << c.typed;
    EXPECT_EQ(valid, c.valid) << c.typed;
  }
}

TEST_F(ResourcePick, NameCheckEndsOnALoopingList) {
  int a = add_person("A", "Ann");
  int b = add_person("A", "Bob");
  ResourceRecord person;
  ASSERT_EQ(resource_read(&resources, b, &person), 0);
  person.next = static_cast<int16_t>(a);  // Bob -> Ann -> Bob ...
  ASSERT_EQ(resource_write(&resources, b, &person), 0);
  int valid = -1;
  check("Zed", &valid);
  EXPECT_EQ(valid, 0);
  check("bob", &valid);
  EXPECT_EQ(valid, 1);
}

TEST_F(ResourcePick, PickListShowsNamesSortedAndReturnsTheChoice) {
  add_person("A", "Zoe");
  add_person("B", "Adam");
  add_person("C", "Mia");
  // The list is sorted by name: Adam, Mia, Zoe. Right moves to Mia.
  keyboard_queue_key(KEY_RIGHT);
  keyboard_queue_key(13);
  EXPECT_STREQ(resource_pick(&resources), "Mia         ");  // as stored, blank-filled
  keyboard_queue_key(27);
  EXPECT_STREQ(resource_pick(&resources), "");
  EXPECT_EQ(top_window, nullptr);
}

TEST_F(ResourcePick, PickListOfNobodyIsEmpty) {
  keyboard_queue_key(13);  // dismisses "No Matches Exist"
  EXPECT_STREQ(resource_pick(&resources), "");
}

}  // namespace
