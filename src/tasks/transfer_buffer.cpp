/*
 * Keeps one shared heap buffer; a repeated allocate reuses it, and release nulls the pointer so
 * allocating works again.
 */
#include "tasks/transfer_buffer.h"

#include <new>

unsigned char *transfer_buffer = nullptr;

int allocate_transfer_buffer() {
  if (transfer_buffer) return 0;
  transfer_buffer = new (std::nothrow) unsigned char[TRANSFER_BUFFER_SIZE];
  return transfer_buffer ? 0 : -1;
}

void release_transfer_buffer() {
  delete[] transfer_buffer;
  transfer_buffer = nullptr;
}
