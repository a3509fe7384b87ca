// The record of a move under way between two folders, NAME.MOV beside the
// source folder NAME.TSK. A move changes two files one after the other (the
// target's NAME.CPY gets the entries, then the source loses the tasks), so
// before the first change it records what it is about to do; a program
// stopped in between leaves the record behind, and the next open of either
// folder finishes the move (the entries reached NAME.CPY: the source tasks
// go) or drops it (they did not: the source keeps them). A move is therefore
// whole or not at all whatever moment it is stopped at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tasks/task_folder.h"

constexpr const char *MOVE_EXTENSION = "MOV";

#pragma pack(push, 1)
struct MoveIntentHead {
  char mark[4];         // "MOV1"
  char source[9];       // folder names, NUL-terminated
  char target[9];
  int32_t copy_offset;  // the size of the target's NAME.CPY before the move, -1 when it had none
  uint32_t count;       // task numbers that follow, 32 bits each
};
#pragma pack(pop)
static_assert(sizeof(MoveIntentHead) == 30);
static_assert(offsetof(MoveIntentHead, copy_offset) == 22);

struct MoveIntent {
  MoveIntentHead head;
  std::vector<uint32_t> numbers;  // the task numbers of the moved tasks
};

// Records, durably and whole, that the tasks `numbers` of `source` are moving
// to `target`, whose NAME.CPY is `copy_offset` bytes long now (-1: none).
// 0 or -1.
int move_intent_write(const char *directory, const char *source, const char *target, long copy_offset,
                      const std::vector<uint32_t> &numbers);
// True when a move from `source` is recorded.
bool move_recorded(const char *directory, const char *source);
// The move is over (done or taken back): its record goes. 0 or -1.
int move_intent_clear(const char *directory, const char *source);

// Every move recorded in the data directory (cut short, or under way in a
// running program), by source name.
std::vector<MoveIntent> recorded_moves(const char *directory);

// Finishes or drops every move left behind whose source or target is the
// open folder `folder` (held by the caller, so no program that is still
// moving can be involved). 0; 1 when a move into `folder` stays recorded
// because another program holds its source; -1 when one could not be
// settled (it stays recorded and is tried again at the next open). Tasks
// waiting in the folder's NAME.CPY may be taken in only after a 0.
int finish_pending_moves(TaskFolder *folder, const char *directory);
