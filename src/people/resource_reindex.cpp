/*
 * Reads the people in use into memory, sorts them once and writes their links anew from the sorted
 * order. The old links are not consulted, so damaged ones do no harm.
 */
#include "people/resource_reindex.h"

#include <algorithm>
#include <vector>

#include "people/resources.h"

namespace {

// Keeps the record number with the body, since sorting loses the position in the file.
struct Stored {
  int record;
  ResourceRecord person;
};

}  // namespace

int resource_rebuild_list(ResourceDatabase *db) {
  if (!db->file) return -1;
  ResourceRecord head;
  if (resource_read(db, RESOURCE_HEAD, &head) != 0) return -1;
  std::vector<Stored> people;
  uint32_t slots = record_file_slot_count(db->file);
  if (slots > MAX_LINKED_RECORD + 1u) slots = MAX_LINKED_RECORD + 1u;
  people.reserve(slots);
  for (uint32_t record = 1; record < slots; ++record) {
    Stored stored;
    stored.record = static_cast<int>(record);
    int flag = record_file_read(db->file, static_cast<uint16_t>(record), &stored.person);
    // Reading ends before the first write, so an unreadable record leaves the old links untouched.
    if (flag < 0) return -1;
    if (flag & RECORD_IN_USE) people.push_back(stored);
  }
  // Inserting in record order puts a person before the first that is not
  // smaller, so equal keys end in descending record order.
  std::stable_sort(people.begin(), people.end(), [](const Stored &a, const Stored &b) {
    int order = resource_compare(&a.person, &b.person);
    return order != 0 ? order < 0 : a.record > b.record;
  });
  head.next = people.empty() ? 0 : static_cast<int16_t>(people.front().record);
  head.previous = 0;
  if (resource_write(db, RESOURCE_HEAD, &head) != 0) return -1;
  for (size_t i = 0; i < people.size(); ++i) {
    ResourceRecord &person = people[i].person;
    // For sorted records 5, 2, 9, record 2 gets previous 5 and next 9; the outer ends get 0.
    person.previous = i == 0 ? 0 : static_cast<int16_t>(people[i - 1].record);
    person.next = i + 1 == people.size() ? 0 : static_cast<int16_t>(people[i + 1].record);
    if (resource_write(db, people[i].record, &person) != 0) return -1;
  }
  return static_cast<int>(people.size());
}
