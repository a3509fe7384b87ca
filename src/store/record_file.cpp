// Paged record file. On disk: the caller's header (H bytes), then pages of R
// slots of S = B + 1 bytes (flag byte, body XORed with BODY_KEY). The cache
// holds C whole pages exactly as on disk; the victim of a miss is the first
// slot whose age (use_counter - last_use, 16-bit) is strictly the largest.
//
// Durability rules:
// - every seek, write and close result is checked;
// - a dirty page is never dropped: when its write-back fails the page stays
//   dirty in its slot and write_error is set; the miss takes the oldest clean
//   slot instead, and a read with no clean slot left reads its one slot from
//   the file, so reads keep working;
// - write_error is sticky: changes are refused while it is set, so a failed
//   write in the middle of a multi-record change reaches its caller; it ends
//   when every dirty page has been written back (as a reopen would leave it);
// - a flush makes no system call when nothing was written since the last
//   sync, and the header is written only when its bytes changed;
// - allocation scans from free_hint (every slot below it is in use), reading
//   flag bytes only, so it picks the lowest free slot without decoding;
// - a slot whose page read failed holds no page, so stale or partial bytes
//   are never taken for a page;
// - a trailing partial page (a damaged file) is never read; the next page
//   added is written at the end of the last whole page, so the file is whole
//   pages again and no existing page moves.
#include "store/record_file.h"

#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "store/file_names.h"

const char BODY_KEY[23] = "WORKLARK-RECORD-BODIES";
static_assert(sizeof BODY_KEY == 23, "the body key is 22 characters");
constexpr int KEY_LENGTH = 22;

uint16_t use_counter = 1;

constexpr long MAX_CACHE_BYTES = 65535;  // cache positions are 16-bit
constexpr uint32_t MAX_PAGES = 32768;    // page_in_slot is signed 16-bit
constexpr uint32_t MAX_RECORDS = 65536;  // record numbers are unsigned 16-bit

// Body byte j of record n is XORed with BODY_KEY[((n mod 8) + j) mod 22];
// applying it twice gives the bytes back.
// The key is laid out repeated for a whole number of turns, so that a run
// of body bytes meets its key bytes in one straight run of wide XORs
// (every record read and written goes through here).
constexpr int KEY_RUN = KEY_LENGTH * 12;
struct RepeatedKey {
  unsigned char bytes[8 + KEY_RUN];
  RepeatedKey() {
    for (int i = 0; i < 8 + KEY_RUN; ++i) bytes[i] = static_cast<unsigned char>(BODY_KEY[i % KEY_LENGTH]);
  }
};

static void apply_key(uint32_t record, unsigned char *out, const unsigned char *in, int count) {
  static const RepeatedKey repeated;
  const unsigned char *key = repeated.bytes + record % 8;
  for (int done = 0; done < count; done += KEY_RUN) {
    int n = count - done < KEY_RUN ? count - done : KEY_RUN;
    int j = 0;
    // Eight bytes at a time (the build's optimisation level may not make
    // the byte loop wide), then the last few.
    for (; j + 8 <= n; j += 8) {
      uint64_t body, mask;
      memcpy(&body, in + done + j, 8);
      memcpy(&mask, key + j, 8);
      body ^= mask;
      memcpy(out + done + j, &body, 8);
    }
    for (; j < n; ++j) out[done + j] = static_cast<unsigned char>(in[done + j] ^ key[j]);
  }
}

static long page_offset(const RecordFile *file, uint32_t page) {
  return static_cast<long>(file->header_size) + static_cast<long>(page) * file->page_size;
}

static unsigned char *slot_bytes(RecordFile *file, int slot) {
  return file->cache + static_cast<long>(slot) * file->page_size;
}

// Writes `count` bytes at `offset`. 0, or -1 when the seek or the write fails.
static int write_at(int fd, long offset, const void *bytes, long count) {
  if (file_seek(fd, offset, 0) != offset) return -1;
  return file_write(fd, bytes, count) == count ? 0 : -1;
}

// Reads exactly `count` bytes at `offset` with one positioned read. 0, or -1.
static int read_at(int fd, long offset, void *bytes, long count) {
  return file_read_at(fd, offset, bytes, count) == count ? 0 : -1;
}

// Writes to the file, noting an unsynced change or a sticky failure.
static int write_file_bytes(RecordFile *file, long offset, const void *bytes, long count) {
  if (file->read_only || write_at(file->fd, offset, bytes, count) != 0) {
    file->write_error = 1;
    return -1;
  }
  file->unsynced = 1;
  return 0;
}

static int write_back(RecordFile *file, int slot) {
  uint32_t page = static_cast<uint32_t>(file->page_in_slot[slot]);
  if (write_file_bytes(file, page_offset(file, page), slot_bytes(file, slot), file->page_size) != 0) return -1;
  file->dirty[slot] = 0;
  return 0;
}

// Changes are refused while a write error stands or the file is read only.
static bool refuses_changes(const RecordFile *file) { return file->write_error || file->read_only; }

static void release(RecordFile *file) {
  free(file->header_on_disk);
  free(file->spare);
  free(file->last_use);
  free(file->page_in_slot);
  free(file->dirty);
  free(file->cache);
  free(file);
}

// Checks the parameters, including that the cache fits 65535 bytes.
static int valid_layout(int body_size, int header_size, const void *header, int records_per_page,
                        int cache_pages) {
  if (body_size < 0 || header_size < 0 || header_size > 65535) return 0;
  if (header_size > 0 && !header) return 0;
  if (records_per_page < 1 || cache_pages < 1) return 0;
  long page_size = static_cast<long>(body_size + 1) * records_per_page;
  if (page_size > 65535) return 0;
  return page_size * cache_pages <= MAX_CACHE_BYTES;
}

// Fills the cache from the start of the file with as many whole pages as it
// holds; slots past them hold no page.
static void load_first_pages(RecordFile *file) {
  for (int slot = 0; slot < file->cache_pages; ++slot) {
    file->page_in_slot[slot] = -1;
    file->last_use[slot] = 0;
  }
  uint32_t pages = file->page_count < file->cache_pages ? file->page_count : file->cache_pages;
  for (uint32_t page = 0; page < pages; ++page) {
    int slot = static_cast<int>(page);
    if (read_at(file->fd, page_offset(file, page), slot_bytes(file, slot), file->page_size) != 0)
      break;
    file->page_in_slot[slot] = static_cast<int16_t>(page);
    file->last_use[slot] = 1;
  }
}

static RecordFile *open_file(const char *directory, const char *name, const char *extension, int body_size,
                             int header_size, void *header, int records_per_page, int cache_pages, int mode) {
  if (!valid_layout(body_size, header_size, header, records_per_page, cache_pages)) return nullptr;
  RecordFile *file = static_cast<RecordFile *>(calloc(1, sizeof(RecordFile)));
  if (!file) return nullptr;
  file->read_only = mode == OPEN_READ;
  file->fd = open_data_file(directory, name, extension, mode);
  if (file->fd < 0) {
    free(file);
    return nullptr;
  }
  file->records_per_page = static_cast<uint16_t>(records_per_page);
  file->cache_pages = static_cast<uint16_t>(cache_pages);
  file->header_size = static_cast<uint16_t>(header_size);
  file->slot_size = static_cast<uint16_t>(body_size + 1);
  file->page_size = static_cast<uint16_t>(file->slot_size * records_per_page);
  file->header = header;
  size_t c = static_cast<size_t>(cache_pages);
  file->last_use = static_cast<uint16_t *>(calloc(c, sizeof(uint16_t)));
  file->page_in_slot = static_cast<int16_t *>(calloc(c, sizeof(int16_t)));
  file->dirty = static_cast<uint16_t *>(calloc(c, sizeof(uint16_t)));
  file->cache = static_cast<unsigned char *>(calloc(c, file->page_size));
  file->header_on_disk = static_cast<unsigned char *>(calloc(1, static_cast<size_t>(header_size) + 1));
  file->spare = static_cast<unsigned char *>(calloc(1, file->slot_size));
  long size = file->last_use && file->page_in_slot && file->dirty && file->cache && file->header_on_disk &&
                      file->spare
                  ? file_size(file->fd)
                  : -1;
  // A file shorter than its header is not one of ours (or is damaged).
  if (size < header_size ||
      (header_size > 0 && read_at(file->fd, 0, header, header_size) != 0)) {
    file_close(file->fd);
    release(file);
    return nullptr;
  }
  // A file without a caller header (header_size 0) has no buffers for it.
  if (header_size > 0) memcpy(file->header_on_disk, header, static_cast<size_t>(header_size));
  // Whole pages only; pages past the last addressable one are never used.
  uint32_t pages = static_cast<uint32_t>((size - header_size) / file->page_size);
  file->page_count = pages < MAX_PAGES ? pages : MAX_PAGES;
  load_first_pages(file);
  return file;
}

RecordFile *record_file_open(const char *directory, const char *name, const char *extension,
                             int body_size, int header_size, void *header, int records_per_page,
                             int cache_pages) {
  return open_file(directory, name, extension, body_size, header_size, header, records_per_page, cache_pages,
                   OPEN_UPDATE);
}

RecordFile *record_file_open_read_only(const char *directory, const char *name, const char *extension,
                                       int body_size, int header_size, void *header, int records_per_page,
                                       int cache_pages) {
  return open_file(directory, name, extension, body_size, header_size, header, records_per_page, cache_pages,
                   OPEN_READ);
}

RecordFile *record_file_create(const char *directory, const char *name, const char *extension,
                               int body_size, int header_size, void *header, int records_per_page,
                               int cache_pages) {
  if (!valid_layout(body_size, header_size, header, records_per_page, cache_pages)) return nullptr;
  int fd = open_data_file(directory, name, extension, OPEN_UPDATE);
  if (fd >= 0) {
    file_close(fd);
    return nullptr;
  }
  // Only a file that is truly missing is created: one that is held, or
  // cannot be opened for another reason, is never emptied.
  if (file_last_failure() != OPEN_FAILED_MISSING) return nullptr;
  fd = open_data_file(directory, name, extension, OPEN_REWRITE);
  if (fd < 0) return nullptr;
  int failed = header_size > 0 && write_at(fd, 0, header, header_size) != 0;
  if (file_close(fd) != 0) failed = 1;
  if (failed) {
    delete_data_file(directory, name, extension);
    return nullptr;
  }
  return record_file_open(directory, name, extension, body_size, header_size, header,
                          records_per_page, cache_pages);
}

static int write_header(RecordFile *file) {
  if (file->header_size == 0) return 0;
  if (write_file_bytes(file, 0, file->header, file->header_size) != 0) return -1;
  memcpy(file->header_on_disk, file->header, file->header_size);
  return 0;
}

int record_file_write_header(RecordFile *file) {
  if (refuses_changes(file)) return -1;
  return write_header(file);
}

// Header and dirty pages to the file; the header only when it changed. A
// write-back that leaves nothing unwritten ends a write error.
static int write_back_all(RecordFile *file) {
  if (file->read_only) return 0;
  int result = 0;
  if (file->header_size > 0 && memcmp(file->header_on_disk, file->header, file->header_size) != 0 &&
      write_header(file) != 0)
    result = -1;
  for (int slot = 0; slot < file->cache_pages; ++slot)
    if (file->dirty[slot] && file->page_in_slot[slot] >= 0 && write_back(file, slot) != 0) result = -1;
  if (result == 0) file->write_error = 0;
  return result;
}

int record_file_write_back(RecordFile *file) { return write_back_all(file); }

int record_file_flush(RecordFile *file) {
  int result = write_back_all(file);
  if (!file->unsynced) return result;
  if (file_sync(file->fd) != 0) {
    file->write_error = 1;
    return -1;
  }
  file->unsynced = 0;
  return result;
}

int record_file_reload(RecordFile *file) {
  for (int slot = 0; slot < file->cache_pages; ++slot) {
    file->dirty[slot] = 0;
    file->page_in_slot[slot] = -1;
  }
  file->write_error = 0;
  // Freed slots may have been handed out in the dropped pages.
  file->free_hint = 0;
  if (file->header_size == 0) return 0;
  if (read_at(file->fd, 0, file->header, file->header_size) != 0) return -1;
  memcpy(file->header_on_disk, file->header, file->header_size);
  return 0;
}

int record_file_close(RecordFile *file) {
  int result = record_file_flush(file);
  if (file_close(file->fd) != 0) result = -1;
  release(file);
  return result;
}

constexpr long NO_CLEAN_SLOT = -2;  // locate_record: every slot is dirty and unwritable

// The slot a miss takes: the oldest (strictly the largest age); with
// `clean_only`, the oldest among slots that hold nothing to write. -1 if none.
static int pick_victim(const RecordFile *file, bool clean_only) {
  int victim = -1;
  uint16_t victim_age = 0;
  for (int slot = 0; slot < file->cache_pages; ++slot) {
    if (clean_only && file->dirty[slot] && file->page_in_slot[slot] >= 0) continue;
    uint16_t age = static_cast<uint16_t>(use_counter - file->last_use[slot]);
    if (victim < 0 || age > victim_age) {
      victim = slot;
      victim_age = age;
    }
  }
  return victim;
}

// The cache slot holding `page`, or -1.
static int cached_slot(const RecordFile *file, uint32_t page) {
  for (int slot = 0; slot < file->cache_pages; ++slot)
    if (file->page_in_slot[slot] >= 0 && static_cast<uint32_t>(file->page_in_slot[slot]) == page) return slot;
  return -1;
}

// Position of record n's slot in the cache; -1 when its page is past the end
// or cannot be read whole; NO_CLEAN_SLOT when no slot can take the page.
static long locate_record(RecordFile *file, uint32_t n) {
  uint32_t page = n / file->records_per_page;
  long in_page = static_cast<long>(n % file->records_per_page) * file->slot_size;
  if (page >= file->page_count) return -1;
  int cached = cached_slot(file, page);
  if (cached >= 0) {
    file->last_use[cached] = use_counter++;
    return static_cast<long>(cached) * file->page_size + in_page;
  }
  int victim = pick_victim(file, false);
  // A victim whose write-back fails keeps its page; another slot is taken.
  if (file->dirty[victim] && file->page_in_slot[victim] >= 0 && write_back(file, victim) != 0) {
    victim = pick_victim(file, true);
    if (victim < 0) return NO_CLEAN_SLOT;
  }
  file->dirty[victim] = 0;
  file->page_in_slot[victim] = -1;
  if (read_at(file->fd, page_offset(file, page), slot_bytes(file, victim), file->page_size) != 0)
    return -1;
  file->page_in_slot[victim] = static_cast<int16_t>(page);
  file->last_use[victim] = use_counter++;
  return static_cast<long>(victim) * file->page_size + in_page;
}

// Reads record n's slot straight from the file into the spare buffer.
static const unsigned char *read_uncached(RecordFile *file, uint32_t n) {
  long offset = page_offset(file, n / file->records_per_page) +
                static_cast<long>(n % file->records_per_page) * file->slot_size;
  return read_at(file->fd, offset, file->spare, file->slot_size) == 0 ? file->spare : nullptr;
}

int record_file_read(RecordFile *file, uint16_t record, void *body) {
  long position = locate_record(file, record);
  const unsigned char *slot = position >= 0 ? file->cache + position : nullptr;
  if (position == NO_CLEAN_SLOT) slot = read_uncached(file, record);
  if (!slot) return -1;
  unsigned char *out = static_cast<unsigned char *>(body);
  apply_key(record, out, slot + 1, file->slot_size - 1);
  return slot[0];
}

// The pages not in the cache are read a run of READ_ALL_BYTES at a time
// instead of one by one; the cache is neither used for them nor disturbed
// (a cached page, written back or not, holds the newest bytes, so it is
// taken from the cache). The pages a short read did not reach, or every
// page of a failed read, are not read.
constexpr long READ_ALL_BYTES = 256 * 1024;

// Decodes the records of one page (null: not read) into the caller's arrays.
static void take_page(const RecordFile *file, uint32_t page, const unsigned char *bytes, unsigned char *bodies,
                      int *flags) {
  const int body_size = file->slot_size - 1;
  for (uint32_t r = 0; r < file->records_per_page; ++r) {
    uint32_t record = page * file->records_per_page + r;
    const unsigned char *slot = bytes ? bytes + r * file->slot_size : nullptr;
    flags[record] = slot ? slot[0] : -1;
    if (slot) apply_key(record, bodies + static_cast<long>(record) * body_size, slot + 1, body_size);
  }
}

uint32_t record_file_read_all(RecordFile *file, void *bodies, int *flags) {
  unsigned char *out = static_cast<unsigned char *>(bodies);
  uint32_t run_pages = static_cast<uint32_t>(READ_ALL_BYTES / file->page_size);
  if (run_pages == 0) run_pages = 1;
  uint32_t buffer_pages = file->page_count < run_pages ? file->page_count : run_pages;
  unsigned char *run = static_cast<unsigned char *>(malloc(static_cast<size_t>(buffer_pages) * file->page_size + 1));
  for (uint32_t first = 0; first < file->page_count; first += run_pages) {
    uint32_t pages = file->page_count - first < run_pages ? file->page_count - first : run_pages;
    long bytes = static_cast<long>(pages) * file->page_size;
    bool all_cached = true;
    for (uint32_t p = 0; p < pages && all_cached; ++p) all_cached = cached_slot(file, first + p) >= 0;
    long got = all_cached ? 0 : run ? file_read_at(file->fd, page_offset(file, first), run, bytes) : -1;
    for (uint32_t p = 0; p < pages; ++p) {
      int slot = cached_slot(file, first + p);
      const unsigned char *page = nullptr;
      if (slot >= 0) page = slot_bytes(file, slot);
      else if (got >= static_cast<long>(p + 1) * file->page_size) page = run + static_cast<long>(p) * file->page_size;
      take_page(file, first + p, page, out, flags);
    }
  }
  free(run);
  return record_file_slot_count(file);
}

// A slot whose in-use bit is cleared may now be the lowest free one.
static void note_flag(RecordFile *file, uint32_t record, int flag) {
  if (!(flag & RECORD_IN_USE) && record < file->free_hint) file->free_hint = record;
}

int record_file_write(RecordFile *file, uint16_t record, const void *body, int flag) {
  if (refuses_changes(file)) return -1;
  long position = locate_record(file, record);
  if (position < 0) return -1;
  unsigned char *slot = file->cache + position;
  const unsigned char *in = static_cast<const unsigned char *>(body);
  if (flag != KEEP_FLAG) slot[0] = static_cast<unsigned char>(flag);
  note_flag(file, record, slot[0]);
  apply_key(record, slot + 1, in, file->slot_size - 1);
  file->dirty[position / file->page_size] = 1;
  return slot[0];
}

int record_file_delete(RecordFile *file, uint16_t record) {
  if (refuses_changes(file)) return 0;
  long position = locate_record(file, record);
  if (position < 0) return 0;
  file->cache[position] &= static_cast<unsigned char>(~RECORD_IN_USE);
  note_flag(file, record, file->cache[position]);
  file->dirty[position / file->page_size] = 1;
  return 1;
}

// Writes a new page after the last whole page, straight to the file: the
// first slot in use, the others free, all bodies zero bytes.
static int append_page(RecordFile *file) {
  unsigned char *page = static_cast<unsigned char *>(calloc(1, file->page_size));
  if (!page) return -1;
  page[0] = RECORD_IN_USE;
  int result = write_file_bytes(file, page_offset(file, file->page_count), page, file->page_size);
  free(page);
  if (result == 0) ++file->page_count;
  return result;
}

int record_file_next_free(RecordFile *file) {
  uint32_t slots = record_file_slot_count(file);
  uint32_t n = file->free_hint;
  for (; n < slots && n < MAX_RECORDS; ++n) {
    long position = locate_record(file, n);
    // A page inside the file that cannot be read is an error, not the end:
    // adding a page then would hand out a record that may be in use.
    if (position < 0) return -1;
    if (!(file->cache[position] & RECORD_IN_USE)) break;
  }
  file->free_hint = n;
  if (n >= MAX_RECORDS || (n >= slots && file->page_count >= MAX_PAGES)) return -1;
  return static_cast<int>(n);
}

int record_file_allocate(RecordFile *file) {
  if (refuses_changes(file)) return -1;
  int n = record_file_next_free(file);
  if (n < 0) return -1;
  if (static_cast<uint32_t>(n) < record_file_slot_count(file)) {
    // The scan just read its page: it is in the cache.
    long position = locate_record(file, static_cast<uint32_t>(n));
    if (position < 0) return -1;
    file->cache[position] = RECORD_IN_USE;
    file->dirty[position / file->page_size] = 1;
  } else if (append_page(file) != 0) {
    return -1;
  }
  file->free_hint = static_cast<uint32_t>(n) + 1;
  return n;
}

uint32_t record_file_slot_count(const RecordFile *file) {
  return file->page_count * file->records_per_page;
}
