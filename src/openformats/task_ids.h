// The ids that tasks carry outside the program (JSON uuids, iCalendar
// UIDs), kept in TASKIDS.CFG of the data directory: a random id of the
// directory, made once, and the outside id of every task that arrived with
// one. Task numbers are unique in a data directory (one counter in SYS.CFG;
// a move keeps the number, a copy takes a new one), so a task's id follows
// it through folder renames, moves and deletes without any folder command
// knowing of this file, and two data directories never give the same id.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

constexpr char TASK_IDS_NAME[] = "TASKIDS";
constexpr char TASK_IDS_EXTENSION[] = "CFG";
// Longest outside id kept; a longer one is not kept (the task then goes out
// with its own id).
constexpr size_t OUTSIDE_ID_LIMIT = 255;

struct TaskIds {
  std::string directory_id;                          // 32 lower-case hex digits
  std::unordered_map<uint32_t, std::string> outside;  // task number -> the id it arrived with
  int fd = -1;                                       // the file, held (locked) while open
  long lines_end = 0;                                // bytes up to the end of its last whole line
};

// Opens TASKIDS.CFG of `directory` and reads it, making it first when it is
// missing (a fresh random directory id); the file stays held until
// task_ids_close, so an import's additions cannot be lost to another one. A
// file held by another program is waited for briefly. 0, or -1 with `error`
// saying why (held, unreadable, damaged, cannot be made).
// `for_update` opens it for task_ids_append (an import); an export reads it.
int task_ids_open(const char *directory, TaskIds *ids, bool for_update, std::string *error);
void task_ids_close(TaskIds *ids);
// Adds `entries` (task number, outside id) at the end of the file and makes
// them durable. 0 or -1.
int task_ids_append(TaskIds *ids, const std::vector<std::pair<uint32_t, std::string>> &entries);

// True when `id` can be kept in the file: not empty, at most
// OUTSIDE_ID_LIMIT bytes, no control characters (a line holds it).
bool keepable_id(const std::string &id);
// True for the 8-4-4-4-12 hex form of a uuid.
bool is_uuid(const std::string &text);
// A uuid in lower case (as task managers compare them); other ids as they are.
std::string id_key(const std::string &id);
// The uuid that a task of this directory has of its own: the directory id
// with the task number in its last eight digits, as a version 4 uuid.
std::string own_uuid(const std::string &directory_id, uint32_t number);
// The id a task goes out with: the one it arrived with when it has one (for
// JSON only when that is a uuid), else its own uuid.
std::string outside_uuid(const TaskIds &ids, uint32_t number);
std::string outside_uid(const TaskIds &ids, uint32_t number);
