// The record of a NAME.CPY being taken in, NAME.TKI beside the folder. The
// take-in changes two files one after the other (the folder gets the tasks,
// then NAME.CPY goes), so just before the folder's change it records which
// NAME.CPY it took in and which file the changed folder is; a program
// stopped in between leaves the record behind, and the next open sees that
// the folder holds the tasks already and clears NAME.CPY instead of taking
// the same tasks in twice. Every open of the folder settles it (see
// settle_take_in), so that no program finds those tasks in the folder and
// in NAME.CPY at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/file_io.h"

constexpr const char *TAKE_IN_EXTENSION = "TKI";

#pragma pack(push, 1)
struct TakeInRecord {
  char mark[4];           // "TKI1"
  FileIdentity copy;      // the NAME.CPY taken in
  FileIdentity folder;    // the folder's copy that becomes NAME.TSK at the change
  int32_t result;         // the TransferResult of the take-in
  int32_t consumed;       // bytes of NAME.CPY that arrived, from the start
};
#pragma pack(pop)
static_assert(sizeof(FileIdentity) == 32);
static_assert(sizeof(TakeInRecord) == 76);
static_assert(offsetof(TakeInRecord, result) == 68);

// Records, durably and whole, that the NAME.CPY open as `copy_fd` arrives in
// the folder copy open as `folder_fd`. 0 or -1.
int take_in_record_write(const char *directory, const char *name, int copy_fd, int folder_fd, int result,
                         long consumed);
// The take-in recorded for folder `name` when its folder, open as
// `folder_fd`, is the recorded copy and its NAME.CPY the recorded file: 1
// with `record` filled in. 0 when there is no record or it does not apply
// (the change never happened, or the file changed since); -1 when it cannot
// be told.
int take_in_recorded(const char *directory, const char *name, int folder_fd, TakeInRecord *record);
// The take-in is over: its record goes. 0 or -1 (none is fine).
int take_in_record_clear(const char *directory, const char *name);

// Clears NAME.CPY of folder `name` after a take-in with TransferResult
// `result` brought its first `consumed` bytes in: the file goes (OK), its
// unreadable rest is set aside in NAME.DMG (DAMAGED), or it keeps the
// entries that did not fit (FOLDER_FULL); then the record goes. 0, or
// TRANSFER_NOT_CLEARED (the record stays).
int clear_taken_in(const char *directory, const char *name, int result, long consumed);
// Settles a take-in of folder `name`, held by the caller as `folder_fd`,
// that a stopped program left recorded: when its change reached the folder,
// NAME.CPY is cleared as clear_taken_in does; when it did not (or NAME.CPY
// changed since), only the record goes and NAME.CPY waits to be taken in.
// 0 when there was nothing to settle or it is settled, else a
// TransferResult (the record stays for the next open).
int settle_take_in(const char *directory, const char *name, int folder_fd);
