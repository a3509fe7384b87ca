// The record of a NAME.CPY being taken in, NAME.TKI beside the folder. The
// take-in changes two files one after the other (the folder gets the tasks,
// then NAME.CPY goes), so just before the folder's change it records which
// NAME.CPY it took in and which file the changed folder is; a program
// stopped in between leaves the record behind, and the next open sees that
// the folder holds the tasks already and clears NAME.CPY instead of taking
// the same tasks in twice.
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
