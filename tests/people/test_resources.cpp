// The resource database: the bytes of a new RES.DB and its list head,
// opening held, damaged and half-created files, and the list order kept by
// insert and unlink (including a damaged list that loops).
#include <cstring>
#include <string>
#include <vector>

#include "people_fixture.h"

namespace {

class Resources : public PeopleTest {
 protected:
  ResourceRecord read(int record, int *flag = nullptr) {
    ResourceRecord person;
    memset(&person, 0x55, sizeof person);
    int f = record_file_read(resources.file, static_cast<uint16_t>(record), &person);
    if (flag) *flag = f;
    return person;
  }
  void write(int record, const ResourceRecord &person) {
    ASSERT_GE(record_file_write(resources.file, static_cast<uint16_t>(record), &person, KEEP_FLAG),
              0);
  }
  int add(const char *department, const char *name) { return add_person(department, name); }
  // "DEPT/NAME" of every person in list order, checking the back links.
  std::vector<std::string> list() {
    std::vector<std::string> names;
    ResourceRecord person = read(0);
    int previous = 0;
    for (int record = person.next; record != 0 && names.size() < 50; record = person.next) {
      person = read(record);
      EXPECT_EQ(+person.previous, previous) << "back link of record " << record;
      std::string name(person.name);
      name.erase(name.find_last_not_of(' ') + 1);
      names.push_back(std::string(person.department) + "/" + name);
      previous = record;
    }
    return names;
  }
};

TEST_F(Resources, NewDatabaseHasAZeroHeaderAndTheListHead) {
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  EXPECT_EQ(resources.open_failure, OPEN_FAILED_NONE);
  std::vector<unsigned char> bytes = read_file_bytes(path("RES.DB"));
  ASSERT_EQ(bytes.size(), 36u + 4 * 136u);
  for (int i = 0; i < 36; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[36], RECORD_IN_USE);

  unsigned char expected[135];
  memset(expected, 0, sizeof expected);
  auto blanks = [&](int offset, int count) { memset(expected + offset, ' ', count); };
  blanks(4, 12);    // name
  expected[30] = 1;  // flags
  blanks(41, 20);   // street
  blanks(62, 20);   // city
  blanks(83, 2);    // state
  blanks(86, 10);   // zip
  blanks(97, 20);   // phone
  blanks(118, 10);  // mail code
  expected[129] = 0xFF;  // calendar head -1
  expected[130] = 0xFF;
  int flag = 0;
  ResourceRecord head = read(0, &flag);
  EXPECT_EQ(flag, RECORD_IN_USE);
  EXPECT_EQ(memcmp(&head, expected, sizeof expected), 0);

  // Opening it again changes nothing.
  ASSERT_EQ(resource_close(&resources), 0);
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  ASSERT_EQ(resource_close(&resources), 0);
  EXPECT_EQ(read_file_bytes(path("RES.DB")), bytes);
}

TEST_F(Resources, DatabaseHeldByAnotherCopyIsNotCreated) {
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  ASSERT_EQ(resource_close(&resources), 0);
  std::vector<unsigned char> bytes = read_file_bytes(path("RES.DB"));
  {
    HeldFile held(dir, "RES.DB");
    ASSERT_TRUE(held.holding);
    const char *message = resource_open(&resources, data_directory);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Could Not Create Resource Database");
    EXPECT_EQ(resources.open_failure, OPEN_FAILED_HELD);
    EXPECT_EQ(resources.file, nullptr);
  }
  EXPECT_EQ(read_file_bytes(path("RES.DB")), bytes);
}

TEST_F(Resources, DamagedAndHalfCreatedFiles) {
  // Shorter than its header: not ours, left alone.
  std::vector<unsigned char> short_file(10, 7);
  write_file_bytes(path("RES.DB"), short_file);
  EXPECT_STREQ(resource_open(&resources, data_directory), "Could Not Create Resource Database");
  EXPECT_EQ(resources.open_failure, OPEN_FAILED_OTHER);
  EXPECT_EQ(read_file_bytes(path("RES.DB")), short_file);
  // A list head that is not in use is damage too.
  std::vector<unsigned char> free_head(36 + 4 * 136, 0);
  write_file_bytes(path("RES.DB"), free_head);
  EXPECT_NE(resource_open(&resources, data_directory), nullptr);
  EXPECT_EQ(read_file_bytes(path("RES.DB")), free_head);
  // Only the header was written: the head record is added.
  write_file_bytes(path("RES.DB"), std::vector<unsigned char>(36, 0));
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  ResourceRecord expected, head = read(0);
  init_resource_head(&expected);
  EXPECT_EQ(memcmp(&head, &expected, sizeof head), 0);
  ASSERT_EQ(resource_close(&resources), 0);
  EXPECT_EQ(file_length(path("RES.DB")), 36 + 4 * 136);
  // No data directory: nothing is created.
  EXPECT_NE(resource_open(&resources, (dir + "/missing").c_str()), nullptr);
  EXPECT_NE(resources.open_failure, OPEN_FAILED_NONE);
  EXPECT_FALSE(file_exists(dir + "/missing"));
}

TEST_F(Resources, InsertKeepsDepartmentThenNameOrder) {
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  add("SALES", "Zed");
  add("ADMIN", "mary");
  add("SALES", "adam");
  add("ADMIN", "Mark");
  add("", "Nobody");      // an empty department sorts first
  add("ADMIN", "AL BERT");  // blanks count: "AL BERT" before "ALAN"
  add("ADMIN", "ALAN");
  add("ab", "x");  // upper case byte-wise: "_" sorts after "D"
  add("a_", "y");
  EXPECT_EQ(list(), (std::vector<std::string>{"/Nobody", "ab/x", "ADMIN/AL BERT", "ADMIN/ALAN",
                                              "ADMIN/Mark", "ADMIN/mary", "a_/y", "SALES/adam",
                                              "SALES/Zed"}));
  // A person equal to one in the list goes in front of it.
  int first_zed = read(0).next;
  while (read(first_zed).next != 0) first_zed = read(first_zed).next;
  int second_zed = add("SALES", "zed");
  EXPECT_EQ(+read(second_zed).next, first_zed);
  EXPECT_EQ(+read(first_zed).next, 0);
}

TEST_F(Resources, CompareIsByDepartmentFirstInUpperCase) {
  ResourceRecord a, b;
  init_resource_head(&a);
  init_resource_head(&b);
  strcpy(a.department, "b");
  strcpy(b.department, "A");
  set_text(a.name, sizeof a.name, "A");
  set_text(b.name, sizeof b.name, "Z");
  EXPECT_GT(resource_compare(&a, &b), 0);
  strcpy(b.department, "B");
  EXPECT_LT(resource_compare(&a, &b), 0);
  set_text(b.name, sizeof b.name, "a");
  EXPECT_EQ(resource_compare(&a, &b), 0);
}

TEST_F(Resources, UnlinkTakesPeopleOutAndLeavesTheRestLinked) {
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  int ann = add("D", "Ann");
  int bob = add("D", "Bob");
  int cy = add("D", "Cy");
  ResourceRecord person = read(bob);
  ASSERT_EQ(resource_unlink(&resources, bob, &person), 0);
  EXPECT_EQ(+person.next, -1);
  EXPECT_EQ(+person.previous, -1);
  EXPECT_EQ(+read(bob).next, -1);
  EXPECT_EQ(+read(bob).previous, -1);
  EXPECT_EQ(list(), (std::vector<std::string>{"D/Ann", "D/Cy"}));
  // Unlinking it again changes nothing.
  EXPECT_EQ(resource_unlink(&resources, bob, &person), 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"D/Ann", "D/Cy"}));
  // First and last.
  person = read(ann);
  ASSERT_EQ(resource_unlink(&resources, ann, &person), 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"D/Cy"}));
  person = read(cy);
  ASSERT_EQ(resource_unlink(&resources, cy, &person), 0);
  EXPECT_EQ(+read(0).next, 0);
  // Re-inserting (as a change of name or department does) relinks them.
  person = read(bob);
  ASSERT_EQ(resource_insert(&resources, bob, &person), 0);
  person = read(ann);
  ASSERT_EQ(resource_insert(&resources, ann, &person), 0);
  EXPECT_EQ(list(), (std::vector<std::string>{"D/Ann", "D/Bob"}));
}

TEST_F(Resources, InsertIntoALoopingListFailsWithoutWriting) {
  ASSERT_EQ(resource_open(&resources, data_directory), nullptr);
  int ann = add("D", "Ann");
  int bob = add("D", "Bob");
  ResourceRecord person = read(bob);
  person.next = static_cast<int16_t>(ann);  // Bob points back to Ann
  write(bob, person);
  int record = record_file_allocate(resources.file);
  ResourceRecord zed;
  init_resource_head(&zed);
  set_text(zed.name, sizeof zed.name, "Zed");
  strcpy(zed.department, "D");
  EXPECT_EQ(resource_insert(&resources, record, &zed), -1);
  // The links are as they were.
  EXPECT_EQ(+read(0).next, ann);
  EXPECT_EQ(+read(ann).next, bob);
  EXPECT_EQ(+read(bob).next, ann);
  EXPECT_EQ(resource_insert(&resources, 0, &zed), -1);  // the list head is never a person
}

}  // namespace
