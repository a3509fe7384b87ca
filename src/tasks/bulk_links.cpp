// Bulk linking: the folder's linkable records are read once into memory, each
// list is walked there, merged with the newcomers (or filtered) and every
// record is written back once.
//
// Why the merge gives the walking insert's result: a walking insert puts a
// task before the first member it does not sort after. Sorting the newcomers
// ascending (later ones first among equals, as a later insert stands before
// its equals) and emitting, before each member of the old list, every pending
// newcomer that does not sort after it, places each newcomer at that same
// first member, whatever the order of the old list.
#include "tasks/bulk_links.h"

#include <algorithm>

namespace {


struct FolderImage {
  std::vector<TaskRecord> records;  // index = record number; [0] is the header record
  std::vector<char> live;
};

// Reads every record that a list can reach. 0 or -1.
int load_image(TaskFolder *folder, FolderImage *image) {
  if (!folder->file) return -1;
  uint32_t slots = record_file_slot_count(folder->file);
  int last = static_cast<int>(std::min<uint32_t>(slots ? slots - 1 : 0, MAX_LINKED_RECORD));
  image->records.resize(static_cast<size_t>(last) + 1);
  image->live.assign(static_cast<size_t>(last) + 1, 0);
  for (int n = 0; n <= last; ++n) {
    int flag = read_task(folder, n, &image->records[n]);
    if (flag == -1) return -1;
    image->live[n] = (flag & RECORD_IN_USE) ? 1 : 0;
  }
  return 0;
}

bool reachable(const FolderImage &image, int link) {
  return link > 0 && static_cast<size_t>(link) < image.records.size() && image.live[link];
}

// The members of list k in order, as the walking code follows them: from the
// head while links lead to live records, never visiting a record twice (a
// damaged loop ends the list).
std::vector<int> list_members(const FolderImage &image, int k, const std::vector<char> &skip) {
  std::vector<int> members;
  std::vector<char> seen(image.records.size(), 0);
  int at = image.records[0].next_link[k];
  while (reachable(image, at) && !seen[at]) {
    seen[at] = 1;
    if (!skip[at]) members.push_back(at);
    at = image.records[at].next_link[k];
  }
  return members;
}

void chain(FolderImage *image, int k, const std::vector<int> &members) {
  int previous = 0;
  image->records[0].next_link[k] = members.empty() ? 0 : static_cast<int16_t>(members[0]);
  for (size_t i = 0; i < members.size(); ++i) {
    TaskRecord &task = image->records[members[i]];
    task.prev_link[k] = static_cast<int16_t>(previous);
    task.next_link[k] = i + 1 < members.size() ? static_cast<int16_t>(members[i + 1]) : 0;
    previous = members[i];
  }
}

// Writes the header record and every record in `changed`. 0 or -1.
int store_image(TaskFolder *folder, const FolderImage &image, const std::vector<char> &changed) {
  int result = write_task(folder, 0, &image.records[0]) == -1 ? -1 : 0;
  for (size_t n = 1; n < image.records.size(); ++n)
    if (changed[n] && write_task(folder, static_cast<int>(n), &image.records[n]) == -1) result = -1;
  return result;
}

bool valid_records(const FolderImage &image, const std::vector<int> &records) {
  for (int r : records)
    if (!reachable(image, r)) return false;
  return true;
}

}  // namespace

int task_link_many(TaskFolder *folder, const std::vector<int> &records) {
  FolderImage image;
  if (load_image(folder, &image) != 0 || !valid_records(image, records)) return -1;
  if (records.empty()) return 0;
  std::vector<char> incoming(image.records.size(), 0);
  for (int r : records) incoming[r] = 1;
  std::vector<char> changed(image.records.size(), 0);
  std::vector<int> newest_first(records.rbegin(), records.rend());
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    // A newcomer that the damaged lists already reach is still linked anew.
    std::vector<int> old_members = list_members(image, k, incoming);
    std::vector<int> sorted = newest_first;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
      return task_sorts_after(&image.records[b], &image.records[a], k) != 0;
    });
    std::vector<int> merged;
    merged.reserve(old_members.size() + sorted.size());
    size_t next = 0;
    for (int member : old_members) {
      while (next < sorted.size() && !task_sorts_after(&image.records[sorted[next]], &image.records[member], k))
        merged.push_back(sorted[next++]);
      merged.push_back(member);
    }
    while (next < sorted.size()) merged.push_back(sorted[next++]);
    chain(&image, k, merged);
    for (int r : merged) changed[r] = 1;
  }
  return store_image(folder, image, changed);
}

int task_unlink_many(TaskFolder *folder, const std::vector<int> &records) {
  FolderImage image;
  if (load_image(folder, &image) != 0 || !valid_records(image, records)) return -1;
  if (records.empty()) return 0;
  std::vector<char> leaving(image.records.size(), 0);
  for (int r : records) leaving[r] = 1;
  std::vector<char> changed(image.records.size(), 0);
  for (int k = 0; k < SORT_ORDER_COUNT; ++k) {
    std::vector<int> members = list_members(image, k, leaving);
    chain(&image, k, members);
    for (int r : members) changed[r] = 1;
    for (int r : records) {
      image.records[r].next_link[k] = -1;
      image.records[r].prev_link[k] = -1;
    }
  }
  for (int r : records) changed[r] = 1;
  return store_image(folder, image, changed);
}
