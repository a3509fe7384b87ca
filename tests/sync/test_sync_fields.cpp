// The per-field three-way merge.
#include <gtest/gtest.h>

#include "sync/sync_fields.h"

namespace {

// Sets two fields; the rest stay as a new SyncFields has them, equal in all four inputs, so they
// add no change and no conflict.
SyncFields with(const char *description, const char *priority) {
  SyncFields f;
  f.value[FIELD_DESCRIPTION] = description;
  f.value[FIELD_PRIORITY] = priority;
  return f;
}

}  // namespace

TEST(MergeFields, OneSideWinsBothSidesKeepTheFolderAndListTheConflict) {
  // Each side is compared with its own base: local with base, server with base_on_server. In the
  // sixth case local goes from a to b and the server from a to c: b is kept, the server needs a
  // write, the folder does not, and one conflict is listed.
  struct Case {
    SyncFields local, base, server, base_on_server;
    const char *description, *priority;  // merged
    bool folder_changes, server_changes;
    size_t conflicts;
  } cases[] = {
      {with("a", "3"), with("a", "3"), with("a", "3"), with("a", "3"), "a", "3", false, false, 0},
      {with("b", "3"), with("a", "3"), with("a", "3"), with("a", "3"), "b", "3", false, true, 0},
      {with("a", "3"), with("a", "3"), with("c", "3"), with("a", "3"), "c", "3", true, false, 0},
      {with("b", "3"), with("a", "3"), with("a", "5"), with("a", "3"), "b", "5", true, true, 0},
      {with("b", "3"), with("a", "3"), with("b", "3"), with("a", "3"), "b", "3", false, false, 0},  // same change
      {with("b", "3"), with("a", "3"), with("c", "3"), with("a", "3"), "b", "3", false, true, 1},
      // Priority 1 goes up as iCalendar 1 and reads back as 0: no change there.
      {with("a", "1"), with("a", "1"), with("a", "0"), with("a", "0"), "a", "1", false, false, 0},
  };
  for (const Case &c : cases) {
    std::vector<FieldConflict> conflicts;
    bool folder, server;
    SyncFields merged = merge_fields(c.local, c.base, c.server, c.base_on_server, &conflicts, &folder, &server);
    SCOPED_TRACE(c.local.value[FIELD_DESCRIPTION] + "/" + c.server.value[FIELD_DESCRIPTION]);
    EXPECT_EQ(merged.value[FIELD_DESCRIPTION], c.description);
    EXPECT_EQ(merged.value[FIELD_PRIORITY], c.priority);
    EXPECT_EQ(folder, c.folder_changes);
    EXPECT_EQ(server, c.server_changes);
    // ASSERT stops here on a wrong count, before conflicts[0] is read. b and c are the two sides
    // of the one case with a conflict.
    ASSERT_EQ(conflicts.size(), c.conflicts);
    if (c.conflicts) {
      EXPECT_EQ(conflicts[0].field, FIELD_DESCRIPTION);
      EXPECT_EQ(conflicts[0].folder_value, "b");
      EXPECT_EQ(conflicts[0].server_value, "c");
    }
  }
}
