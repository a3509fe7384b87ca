// The pick list walks the resource list through the pick-list buffer, so
// the browser's current person and edit buffer stay untouched.
#include "people/screens/resource_pick.h"

#include "people/resources.h"
#include "store/text_helpers.h"
#include "ui/pick_list.h"

namespace {

void copy_name(char *buffer) { copy_bounded(buffer, resource_pick_buffer.name, RESOURCE_NAME_WIDTH + 1); }

// `source` is the walk over the list, its database set.
int first_person(void *source, char *buffer) {
  ResourceWalk *walk = static_cast<ResourceWalk *>(source);
  if (resource_walk_first(walk->db, walk, &resource_pick_buffer) == 0) return 0;
  copy_name(buffer);
  return 1;
}

int next_person(void *source, char *buffer) {
  if (resource_walk_next(static_cast<ResourceWalk *>(source), &resource_pick_buffer) == 0) return 0;
  copy_name(buffer);
  return 1;
}

}  // namespace

const char *resource_pick(const ResourceDatabase *db) {
  static char chosen[PICK_NAME_SIZE];
  chosen[0] = '\0';
  ResourceWalk walk = {db, RESOURCE_HEAD, 0};
  pick_list(&walk, chosen, 32, 5, 14, 14, 12, "Pick", first_person, next_person, nullptr,
            "GENPICK");
  return chosen;
}
