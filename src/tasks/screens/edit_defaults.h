// Tasks / Defaults: the task form over the header record, whose fields are
// the starting values of every task added afterwards; F10 edits the
// defaults memo that seeds each task's first memo.
#pragma once

void edit_defaults(int column, int row);
