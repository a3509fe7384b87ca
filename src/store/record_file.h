// Paged record file: a caller header followed by fixed-size slots (one flag
// byte + a body XORed with BODY_KEY), grouped in pages and cached with LRU
// replacement. The module never interprets a body.
#pragma once
#include <cstdint>

constexpr int RECORD_IN_USE = 0x01;
constexpr int KEEP_FLAG = 0xAA;  // write argument: leave the stored flag byte as it is
// Highest record number a link can hold: links between records are signed
// 16-bit and one of 0 or less ends a list, so no record above it can be listed.
constexpr int MAX_LINKED_RECORD = 32767;

// The body key: 22 non-NUL characters, part of the file format.
extern const char BODY_KEY[23];

struct RecordFile {
  int fd;
  uint16_t records_per_page;
  uint16_t cache_pages;
  uint16_t header_size;
  uint16_t slot_size;
  uint16_t page_size;
  uint16_t *last_use;     // C entries
  int16_t *page_in_slot;  // C entries, -1 = none
  uint16_t *dirty;        // C entries
  unsigned char *cache;   // C * P bytes, exactly as on disk
  void *header;           // caller's buffer of header_size bytes
  uint32_t page_count;    // whole pages in the file
  int write_error;        // a write failed: changes are refused until all is written back or reopened
  int read_only;          // opened for reading: every write fails
  int unsynced;           // bytes were written since the last sync
  uint32_t free_hint;     // every slot below it is in use
  unsigned char *header_on_disk;  // header_size bytes: the header as last written or read
  unsigned char *spare;           // one slot, for reads when no cache slot can be freed
};

RecordFile *record_file_open(const char *directory, const char *name, const char *extension,
                             int body_size, int header_size, void *header, int records_per_page,
                             int cache_pages);
// The same for reading only (a check that must not change the file): writes
// and allocations fail, close writes nothing.
RecordFile *record_file_open_read_only(const char *directory, const char *name, const char *extension,
                                       int body_size, int header_size, void *header, int records_per_page,
                                       int cache_pages);
RecordFile *record_file_create(const char *directory, const char *name, const char *extension,
                               int body_size, int header_size, void *header, int records_per_page,
                               int cache_pages);
// Writes header and dirty pages back and closes. 0, or -1 if any write failed
// (the file is closed and released either way).
int record_file_close(RecordFile *file);
// Writes the caller's header at offset 0 now. 0 or -1.
int record_file_write_header(RecordFile *file);
// Writes the header (when it changed) and every dirty page to the file (no
// sync): what it wrote survives the process being killed. 0 or -1; a failed
// page stays dirty.
int record_file_write_back(RecordFile *file);
// Writes back as above and syncs when anything was written since the last
// sync; with nothing to do it makes no system call. 0 or -1; a page whose
// write failed stays dirty.
int record_file_flush(RecordFile *file);
// Write errors are sticky: after a failed write, record_file_write, _delete,
// _allocate and _write_header fail (-1, 0) until a write-back or flush has
// written every dirty page (the file is then as a reopen would find it) or
// the file is reopened. Reads keep working throughout.
// Drops every cached page, written or not, and reads the header again, as a
// reopen would: the way back to the file's contents after a failed write.
// Ends a write error. 0, or -1 when the header cannot be read.
int record_file_reload(RecordFile *file);
// Flag byte 0..255, or -1 (past the end, or the page cannot be read). A read
// whose page cannot get a cache slot (every slot dirty and unwritable) reads
// the slot from the file without caching it.
int record_file_read(RecordFile *file, uint16_t record, void *body);
// Reads every record slot at once, as record_file_read would one by one:
// body n at `bodies` + n * body size, its flag byte (or -1 when it could
// not be read) in flags[n]; both hold record_file_slot_count entries. The
// pages not in the cache come in one read of the file. The slot count.
uint32_t record_file_read_all(RecordFile *file, void *bodies, int *flags);
int record_file_write(RecordFile *file, uint16_t record, const void *body, int flag);
// 1, or 0 when the record cannot be located.
int record_file_delete(RecordFile *file, uint16_t record);
// The lowest free record, marked in use; else a new page is added and its
// first record handed out. Record number, or -1.
int record_file_allocate(RecordFile *file);
// The record the next record_file_allocate hands out (the number of slots
// when it adds a page), changing nothing; -1 when it would fail.
int record_file_next_free(RecordFile *file);
// Number of record slots in the file (pages * records per page).
uint32_t record_file_slot_count(const RecordFile *file);

// Shared use counter (module state), exposed for tests.
extern uint16_t use_counter;
