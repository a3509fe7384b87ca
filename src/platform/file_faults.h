// Fault injection for the file services: each countdown counts calls of its
// kind, and the call that brings it to zero is the one that fails. Set by the
// fault_* functions of file_io.h; read only by the file services.
#pragma once

namespace file_faults {

// One branch on the hot path while nothing is armed.
extern bool faults_armed;
extern int open_countdown;
extern int read_countdown;
extern int write_countdown;
extern int short_read_countdown;
extern int sync_countdown;
extern int delete_countdown;
extern int stop_countdown;
extern int rename_countdown;
extern int truncate_countdown;
extern long short_read_bytes;

// Before a call that changes a file (write, sync, create, rename, delete):
// the n-th ends the process where it stands, as a kill at that moment would.
void stop_if_due();
// Counts one call against a countdown; true when this call is the n-th.
bool fault_due(int &countdown);

}  // namespace file_faults
