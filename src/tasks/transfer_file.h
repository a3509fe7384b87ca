// Transfer files: a stream of task entries without header or trailer, used
// for export files (NAME.EXP) and for the copies and moves waiting for a
// folder (NAME.CPY). Each entry is a kind word, the task record as stored in
// its source folder, and, when the record's memo mark is not a blank, a
// 16-bit memo length and that many bytes of memo text. Little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tasks/task_folder.h"

// Entry kinds: a copy gets a new task number in the folder that takes it in
// and loses TASK_EXPORTED; a move keeps its number and flags.
constexpr uint16_t TRANSFER_COPY = 0;
constexpr uint16_t TRANSFER_MOVE = 1;

constexpr int TRANSFER_MEMO_LIMIT = 16000;  // longest memo text an entry carries

constexpr const char *EXPORT_EXTENSION = "EXP";
constexpr const char *COPY_EXTENSION = "CPY";
// Where the unreadable rest of a damaged NAME.CPY is kept (appended), so that
// taking the file in can finish without losing its bytes.
constexpr const char *DAMAGED_EXTENSION = "DMG";

#pragma pack(push, 1)
struct TransferEntryHead {
  uint16_t kind;
  TaskRecord task;
};
#pragma pack(pop)
static_assert(sizeof(TransferEntryHead) == 185);
static_assert(offsetof(TransferEntryHead, task) == 2);

enum TransferResult {
  TRANSFER_OK = 0,
  TRANSFER_WRITE_FAILED = -1,  // nothing changed: a write (or the folder's write-back) failed
  TRANSFER_NO_FILE = 1,        // reading: there is no such transfer file
  TRANSFER_CANNOT_OPEN = 2,    // the transfer file could not be opened or created
  TRANSFER_DAMAGED = 3,        // an entry is cut short or impossible; the entries before it were taken in
  TRANSFER_FOLDER_FULL = 4,    // no record below 32768 was left; the entries before were taken in
  TRANSFER_NO_NUMBER = 5,      // no task number could be had from SYS.CFG; nothing changed
  TRANSFER_READ_FAILED = 6,    // the transfer file could not be read; nothing changed
  TRANSFER_FOLDER_LOST = 7,    // the folder could not be reopened afterwards: folder->file is null
  TRANSFER_TARGET_HELD = 8,    // the target folder is in use by another copy of the program
  TRANSFER_NOT_CLEARED = 9,    // the tasks arrived but NAME.CPY could not be emptied
  TRANSFER_NOT_UNDONE = 10,    // a transfer failed and could not be taken back: the target's NAME.CPY may
                               // still hold its entries, or source tasks keep the exported mark
  TRANSFER_MOVE_PENDING = 11,  // a move into the folder from another, cut short, is not settled yet:
                               // the waiting tasks were not taken in
};

// Called after each entry written or taken in with the count so far.
struct TransferProgress {
  void (*shown)(int count, void *context);
  void *context;
};

struct TransferOutcome {
  int tasks;           // entries written, or tasks that arrived
  int folder_empty;    // writing: the folder's Priority list was empty
  int existed;         // writing: the file was there before
  long previous_size;  // writing: its size before (what an undo restores)
  long consumed;       // reading: bytes of the entries taken in, from the start
  long file_size;      // reading: the file's size
};

// Appends (append) or writes anew every tagged task of `folder`, in Priority
// order, as entries of `kind` to name.extension. The file changes whole or
// not at all (it is built under a scratch name and renamed into place). Each
// task written gets TASK_EXPORTED stored in the folder when it lacked it; the
// copy in the file also gets TASK_NEW, and a blank memo mark when its memo
// file cannot be read. TRANSFER_OK, TRANSFER_CANNOT_OPEN,
// TRANSFER_WRITE_FAILED, or TRANSFER_NOT_UNDONE when a mark could not be
// stored and the file could not be put back either. `progress` may be null.
int write_transfer_file(TaskFolder *folder, const char *directory, const char *name, const char *extension,
                        bool append, uint16_t kind, const TransferProgress *progress, TransferOutcome *outcome);
// The tagged tasks of the folder in Priority order (the order entries are
// written in); list_empty says whether that list has no task at all. 0 or -1.
int tagged_task_records(TaskFolder *folder, std::vector<int> *records, int *list_empty);

// Puts name.extension back as it was before the write that gave `outcome`.
// 0 or -1.
int undo_transfer_write(const char *directory, const char *name, const char *extension,
                        const TransferOutcome *outcome);

// What a read does besides taking the entries in.
struct TransferIntake {
  const TransferProgress *progress;   // may be null
  const std::vector<int> *remove;     // records of the folder removed in the same change, or null
  bool record_take_in;                // record the take-in (NAME.TKI) just before the folder's change
};

// Takes every entry of name.extension into `folder` as one change: the
// arrivals are tagged and new, copies get new numbers, a move whose number a
// task of the folder already holds gets a new one too (so no memo of another
// task is ever overwritten), memos are written under the folder's code, and
// task_count is right on disk when it returns. The file itself is left as it
// is. Reading stops at a damaged entry (cut short, a kind other than copy or
// move, a memo longer than TRANSFER_MEMO_LIMIT) or when the folder has no
// linkable record left; what arrived before stays, whole and linked.
// `intake` may be null. A TransferResult (TRANSFER_NO_FILE when missing).
int read_transfer_file(TaskFolder *folder, const char *directory, const char *name, const char *extension,
                       const TransferIntake *intake, TransferOutcome *outcome);

// The task numbers of the move entries of name.extension from byte `from`
// on, up to its end or a damaged entry. TRANSFER_OK, TRANSFER_NO_FILE,
// TRANSFER_CANNOT_OPEN or TRANSFER_READ_FAILED.
int read_move_numbers(const char *directory, const char *name, const char *extension, long from,
                      std::vector<uint32_t> *numbers);

// Replaces name.extension by its first `keep` bytes (-1: all of it; the file
// need not exist for 0) followed by `tail`, whole or not at all. 0, -1, or
// REWRITE_CANNOT_OPEN when the scratch file could not even be created.
constexpr int REWRITE_CANNOT_OPEN = -2;
int rewrite_transfer_file(const char *directory, const char *name, const char *extension, long keep,
                          const unsigned char *tail, long tail_length);
// The scratch name a transfer file is built under: its extension with the
// last letter made "$" (EX$, CP$, DM$), never one the program lists.
void transfer_scratch_extension(const char *extension, char out[4]);
// Reads name.extension from byte `from` to its end into `bytes`. 0 or -1.
int read_transfer_bytes(const char *directory, const char *name, const char *extension, long from,
                        std::vector<unsigned char> *bytes);
