// Scratch copies that a program stopped in the middle of a change left
// behind: NAME.TT$ (a folder under a transaction), NAME.TS$ (a folder being
// created), NAME.CP$, NAME.EX$ and NAME.DM$ (transfer files being written).
// Each is built while the program holds the file itself or the folder
// NAME.TSK, so one that neither is held by is stale: nothing will ever
// rename it into place.
#pragma once
#include <string>
#include <vector>

// Removes the stale scratch copies of folder `name`, which the caller holds
// open. The number removed.
int remove_stale_scratch(const char *directory, const char *name);
// Removes the memo texts that a transaction of the folder with this code,
// stopped before its commit, left waiting (MEMO.MM$); the caller holds the
// folder, so no transaction of it is running. The number removed.
int remove_stale_memo_scratch(const char *directory, const char *folder_code);
// The stale scratch copies of the data directory, as file names ("A.TT$"),
// sorted; a copy that a running program holds (or whose folder it holds) is
// not listed.
std::vector<std::string> find_stale_scratch(const char *directory);
// Removes one of them while holding its folder, so that no program begins a
// change that would make it again meanwhile. 0 or -1.
int remove_scratch_file(const char *directory, const std::string &file);
