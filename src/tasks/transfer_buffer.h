// The buffer through which memo texts pass on their way into and out of
// transfer files: obtained at start-up, released at shut-down.
#pragma once

constexpr int TRANSFER_BUFFER_SIZE = 16000;  // so a memo in a transfer is at most this long

// TRANSFER_BUFFER_SIZE bytes while the full-screen program runs, else null.
extern unsigned char *transfer_buffer;

// 0, or -1 when there is no memory for it.
int allocate_transfer_buffer();
void release_transfer_buffer();
