// The pick list walks the resource list with a record buffer of its own, so
// the browser's current person and the form's edit buffer stay untouched.
#include "people/screens/resource_pick.h"

#include "store/text_helpers.h"
#include "ui/pick_list.h"

namespace {

// The pick list's source: the walk over the list and the person it read.
struct PickWalk {
  ResourceWalk walk;
  ResourceRecord person;
};

void copy_name(const PickWalk *pick, char *buffer) {
  copy_bounded(buffer, pick->person.name, RESOURCE_NAME_WIDTH + 1);
}

int first_person(void *source, char *buffer) {
  PickWalk *pick = static_cast<PickWalk *>(source);
  if (resource_walk_first(pick->walk.db, &pick->walk, &pick->person) == 0) return 0;
  copy_name(pick, buffer);
  return 1;
}

int next_person(void *source, char *buffer) {
  PickWalk *pick = static_cast<PickWalk *>(source);
  if (resource_walk_next(&pick->walk, &pick->person) == 0) return 0;
  copy_name(pick, buffer);
  return 1;
}

}  // namespace

const char *resource_pick(const ResourceDatabase *db) {
  static char chosen[PICK_NAME_SIZE];
  chosen[0] = '\0';
  PickWalk pick = {{db, RESOURCE_HEAD, 0}, {}};
  pick_list(&pick, chosen, 32, 5, 14, 14, 12, "Pick", first_person, next_person, nullptr,
            "GENPICK");
  return chosen;
}
