// Writes the seed corpora of the fuzz targets: real files made by the
// program's own functions (folders, configuration, calendar and resource
// database), and terminal bytes and shell scripts that reach every form the
// readers know. Run once and keep the output:
//
//   fuzz_make_seeds fuzz/corpus
//
// The output is the same on every run (virtual clock, fixed tables).
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_files.h"
#include "fuzz_folder.h"
#include "fuzz_support.h"
#include "people/calendar.h"
#include "people/resources.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "store/file_names.h"
#include "store/record_file.h"
#include "tasks/folder_check.h"
#include "tasks/task_folder.h"
#include "tasks/transfer_file.h"

// The settings record this program loads and hands to what it runs.
static ConfigRecord config;

namespace {

// Set by main before any seed is made; write_seed puts one subdirectory per target below it.
std::string output_root;

void write_seed(const char *target, const char *name, const std::vector<uint8_t> &bytes) {
  std::string folder = output_root + "/" + target;
  // The result is ignored because the directory exists from the second seed of a target on. mkdir
  // makes one level only, so output_root must already be there.
  mkdir(folder.c_str(), 0777);
  fuzz_write_file(folder, name, bytes);
}

void write_seed(const char *target, const char *name, const std::string &text) {
  // Copies by length and not up to a NUL, so text with a NUL inside it arrives whole.
  write_seed(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

void append(std::vector<uint8_t> &out, const void *bytes, size_t count) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  out.insert(out.end(), p, p + count);
}

// ---- task folders ----------------------------------------------------------

const char *const NAMES[] = {"ANNE", "bob", "Carla", "DAVE", "", "ZED", "anne"};
// make_folder indexes these tables with the literal moduli 7, 6, 7, 5 and 5, so a changed table
// needs its modulus changed too.
const char *const PRIORITIES[] = {"1", "2", "3", "A", " ", "9"};
// Written month, day, year: 022924 is a leap day, 133199 has a thirteenth month, and one entry is
// blank.
const char *const DATES[] = {"010126", "123125", "022924", "070426", "      ", "133199", "030526"};
const char *const SYSTEMS[] = {"PAYROLL", "LEDGER", "", "payroll", "WEB"};
// Each entry has the seven characters of the stored field. One is blank and one is not a number,
// so that readers of hours meet both.
const char *const HOURS[] = {"   1.50", "       ", "  10.00", "9999.99", "abc    "};

// Adds `count` tasks the way the task form does (allocate, link into all
// seven lists, count); every `deleted`-th one is deleted again. Returns the
// folder's bytes.
std::vector<uint8_t> make_folder(int count, int deleted) {
  FolderFixture fx;
  std::string directory = fuzz_begin_folder(&fx, "SEED", "ABC");
  // The tables are stepped through at different offsets and lengths, so neighbouring tasks differ
  // in most fields and the sorted lists come out in different orders. Everything depends on i
  // alone, which keeps the fields the same from run to run.
  for (int i = 0; i < count; ++i) {
    TaskRecord task;
    init_header_record(&task);
    set_text(task.recorded_by, sizeof task.recorded_by, NAMES[(i * 3) % 7]);
    set_text(task.date_reported, sizeof task.date_reported, DATES[i % 7]);
    set_text(task.project_id, sizeof task.project_id, "PRJ");
    set_text(task.priority, sizeof task.priority, PRIORITIES[i % 6]);
    set_text(task.assigned_to, sizeof task.assigned_to, NAMES[i % 7]);
    set_text(task.systems_affected, sizeof task.systems_affected, SYSTEMS[i % 5]);
    set_text(task.description, sizeof task.description, "seed task");
    set_text(task.hours_budgeted, sizeof task.hours_budgeted, HOURS[(i + 2) % 5]);
    set_text(task.hours_worked, sizeof task.hours_worked, HOURS[i % 5]);
    set_text(task.deadline, sizeof task.deadline, DATES[(i + 3) % 7]);
    // Every fourth task gets a completion date, the others a blank field: i = 0 takes 123125, and
    // i = 4 takes the impossible 133199.
    set_text(task.date_completed, sizeof task.date_completed, i % 4 == 0 ? DATES[(i + 1) % 7] : "");
    set_text(task.start_date, sizeof task.start_date, DATES[(i + 5) % 7]);
    task.flags = static_cast<unsigned char>(i % 3 == 0 ? TASK_TAGGED : 0);
    task.memo_mark = i % 5 == 0 ? '*' : ' ';
    // For i = 8 the number is 7, which i = 6 already has, and 9 is left out; i = 17 likewise
    // repeats 16.
    task.task_number = static_cast<uint32_t>(i % 9 == 8 ? i - 1 : i + 1);  // some numbers twice
    // A deleted of 0 keeps every task, and the test for it comes first so that nothing is divided
    // by zero. With count 12 and deleted 5, the tasks i = 4 and i = 9 are removed again.
    fuzz_add_task(&fx, &task, !(deleted && i % deleted == deleted - 1));
  }
  return fuzz_end_folder(&fx, directory, "SEED");
}

// A folder with its lists cut and counted wrong, through the record file.
std::vector<uint8_t> make_damaged_folder() {
  // Starts from a sound folder and reopens it, because fuzz_end_folder accepts nothing but a sound
  // one. That is also why the damaged file is closed and read back here directly.
  std::vector<uint8_t> sound = make_folder(12, 5);
  std::string directory = fuzz_make_data_directory();
  fuzz_write_file(directory, "SEED.TSK", sound);
  FolderFixture fx;
  fx.directory = directory;
  snprintf(fx.folder.name, sizeof fx.folder.name, "SEED");
  FUZZ_CHECK(fx.open_task_folder() == 0);
  // One buffer serves for records 3, 7 and 5 in turn, so each read must come before the changes
  // meant for that record.
  TaskRecord task;
  fx.read_task(3, &task);
  task.next_link[SORT_PRIORITY] = 2;  // a cycle back
  task.prev_link[SORT_NAME] = 9;      // a link that does not link back
  task.next_link[SORT_DATE] = 400;    // past the end
  fx.write_task(3, &task);
  fx.read_task(7, &task);
  task.next_link[SORT_TASK] = -5;
  fx.write_task(7, &task);
  // A live task that no list holds.
  FUZZ_CHECK(record_file_write(fx.folder.file, 5, &task, RECORD_IN_USE) >= 0);
  // make_folder(12, 5) leaves ten tasks counted, so 40 claims far more than the lists can supply.
  fx.folder.header.task_count = 40;
  FUZZ_CHECK(fx.close_task_folder() == 0);
  std::vector<uint8_t> bytes = fuzz_read_file(directory, "SEED.TSK");
  fuzz_remove_data_directory(directory);
  return bytes;
}

// A sound folder whose header record is marked free.
std::vector<uint8_t> make_free_header_folder() {
  std::vector<uint8_t> sound = make_folder(4, 0);
  std::string directory = fuzz_make_data_directory();
  fuzz_write_file(directory, "SEED.TSK", sound);
  FolderFixture fx;
  fx.directory = directory;
  snprintf(fx.folder.name, sizeof fx.folder.name, "SEED");
  FUZZ_CHECK(fx.open_task_folder() == 0);
  // Slot 0 is the header's own record; tasks are always given slots above it.
  FUZZ_CHECK(record_file_delete(fx.folder.file, 0) == 1);
  FUZZ_CHECK(fx.close_task_folder() == 0);
  std::vector<uint8_t> bytes = fuzz_read_file(directory, "SEED.TSK");
  fuzz_remove_data_directory(directory);
  return bytes;
}

void make_folder_seeds() {
  write_seed("folder", "empty.tsk", make_folder(0, 0));
  write_seed("folder", "small.tsk", make_folder(6, 4));
  // The task i = 3 is the one deleted here, which leaves five.
  write_seed("folder", "pages.tsk", make_folder(75, 9));  // more pages than the cache holds
  // The two folders that follow are built by their own functions, since their faults have to be
  // put in after a sound folder was closed.
  write_seed("folder", "damaged.tsk", make_damaged_folder());
  write_seed("folder", "free_header.tsk", make_free_header_folder());
  std::vector<uint8_t> odd = make_folder(3, 0);
  // The added bytes are plain filler behind the last whole page, so the length no longer matches
  // what the folder functions wrote.
  odd.resize(odd.size() + 100, 0x41);  // a cut last page
  write_seed("folder", "odd_length.tsk", odd);
  std::vector<uint8_t> header_only = make_folder(0, 0);
  // Keeps just the leading FOLDER_HEADER_SIZE bytes, where empty.tsk keeps the whole file of an
  // empty folder.
  header_only.resize(FOLDER_HEADER_SIZE);
  write_seed("folder", "header_only.tsk", header_only);
}

// ---- transfer files --------------------------------------------------------

// Export and transfer files written by the program's own writer from a seed
// folder whose tagged tasks have memos (one memo file missing).
void make_transfer_seeds() {
  // Nothing is deleted, so all twelve tasks stay and those with i = 0, 3, 6 and 9 are tagged.
  std::vector<uint8_t> bytes = make_folder(12, 0);
  std::string directory = fuzz_make_data_directory();
  load_configuration(directory.c_str(), &config);
  fuzz_write_file(directory, "SEED.TSK", bytes);
  TaskFolder folder;
  task_folder_init(&folder);
  FUZZ_CHECK(task_folder_open(&folder, directory.c_str(), "SEED") == 0);
  uint32_t slots = record_file_slot_count(folder.file);
  TaskRecord task;
  // Slot 0 holds the header, so the walk starts at 1. Slots that cannot be read and tasks without
  // the tag are passed over.
  for (uint32_t n = 1; n < slots; ++n) {
    if (read_task(&folder, static_cast<int>(n), &task) < 0 || !(task.flags & TASK_TAGGED)) continue;
    // Only tagged tasks in odd slots get the '+' mark and a memo file, so the export meets tasks
    // with and without a memo. The mark is written back to the folder before the transfer files
    // are made from it.
    if (n % 2) {
      task.memo_mark = '+';
      write_task(&folder, static_cast<int>(n), &task);
      std::string memo = "memo of task " + std::to_string(task.task_number) + "\r\nsecond line";
      // The memo name comes from the folder and the task in code page 437 and is turned into UTF-8
      // for the file system.
      std::string name = cp437_to_utf8(task_memo_name(&folder, &task)) + "." + MEMO_EXTENSION;
      fuzz_write_file(directory, name.c_str(), std::vector<uint8_t>(memo.begin(), memo.end()));
    }
  }
  TransferOutcome outcome;
  FUZZ_CHECK(write_transfer_file(&folder, directory.c_str(), "COPY", EXPORT_EXTENSION, false, TRANSFER_COPY,
                                 nullptr, &outcome) == TRANSFER_OK);
  // MOVE is written twice: first as moves with the fifth argument false, then as copies with it
  // true. The order matters, as the seed made from the file is named for moves followed by copies.
  FUZZ_CHECK(write_transfer_file(&folder, directory.c_str(), "MOVE", COPY_EXTENSION, false, TRANSFER_MOVE,
                                 nullptr, &outcome) == TRANSFER_OK);
  FUZZ_CHECK(write_transfer_file(&folder, directory.c_str(), "MOVE", COPY_EXTENSION, true, TRANSFER_COPY,
                                 nullptr, &outcome) == TRANSFER_OK);
  FUZZ_CHECK(task_folder_close(&folder) == 0);
  // The names spelled out here must agree with EXPORT_EXTENSION and COPY_EXTENSION, because a file
  // that is not found reads as empty bytes and not as an error.
  write_seed("transfer", "copies.exp", fuzz_read_file(directory, "COPY.EXP"));
  std::vector<uint8_t> mixed = fuzz_read_file(directory, "MOVE.CPY");
  write_seed("transfer", "moves_then_copies.cpy", mixed);
  std::vector<uint8_t> cut = mixed;
  // Takes seven bytes off the end so that the last part of the file breaks off early. The file
  // must hold at least seven, or the size would wrap.
  cut.resize(cut.size() - 7);
  write_seed("transfer", "cut.cpy", cut);
  write_seed("transfer", "empty.exp", std::vector<uint8_t>());
  fuzz_remove_data_directory(directory);
}

// ---- terminal bytes --------------------------------------------------------

void make_key_seeds() {
  std::string text("Hello, World 123\t\r\n\x7f\x08\x01\x13\x11\x1a\x19 ~`!@#$%^&*()_+");
  // Built from a literal, the string would end at the first NUL, so the NUL is added as a single
  // character and the rest after it.
  text += '\0';
  text += "after a NUL";
  write_seed("keys", "text.bin", text);
  // Cursor, function and editing keys with and without modifiers, Alt with a letter, and some
  // replies that are no key. It ends in a lone escape, which only the escape delay can settle.
  write_seed("keys", "xterm.bin",
             std::string("\x1b[A\x1b[B\x1b[C\x1b[D\x1b[1;5D\x1b[1;5C\x1b[1;2P\x1b[1;3Q\x1bOP\x1bOQ\x1bOR\x1bOS"
                         "\x1b[15~\x1b[17~\x1b[21~\x1b[15;5~\x1b[H\x1b[F\x1b[1;5H\x1b[1;5F\x1b[2~\x1b[3~"
                         "\x1b[5~\x1b[6~\x1b[5;5~\x1b[6;5~\x1b[Z\x1bt\x1bX\x1bOM\x1b[1;1:2A\x1b[?1;2c\x1b"));
  // Other spellings of the same kinds of key, among them doubled escapes for Alt. An unknown final
  // letter and an escape sequence broken by a control byte are mixed in.
  write_seed("keys", "rxvt_linux.bin",
             std::string("\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[2^\x1b[3$\x1b[5@\x1b[a\x1b[d\x1bOa\x1bOd"
                         "\x1b\x1b[A\x1b\x1bOP\x1b\x1b\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[[Z\x1b[1~\x1b[4~"
                         "\x1b[7~\x1b[8~\x1bO\x01\x1b[!p"));
  // Reports in the numeric form end in M for a press and m for a release. The older form is three
  // raw bytes, each raised by 32, so a space is button 0 and ! is position 1. A huge column, a row
  // of 0 and a report cut short test the limits.
  write_seed("keys", "mouse.bin",
             std::string("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;80;25M\x1b[<2;80;25m\x1b[<64;3;3M\x1b[<35;40;12M"
                         "\x1b[<0;99999999;0M\x1b[M !!\x1b[M#!!\x1b[M\xff\xff\xff\x1b[<1;1;1M\x1b[<1;1;1m"
                         "\x1b[<0;5"));
  // The first paste has a cursor key inside it and closes properly before the letter a. The second
  // stops four bytes into its six-byte end mark, the one case where the decoder may still wait
  // after the escape delay.
  write_seed("keys", "paste.bin",
             std::string("\x1b[200~pasted \x1b[A text\x1b[201~a\x1b[200~cut paste\x1b[20"));
  // Valid characters of two, three and four bytes come first, then an overlong form, a surrogate,
  // Alt with an accented letter and bytes that never occur in UTF-8. The last two bytes are the
  // start of a three-byte character.
  write_seed("keys", "utf8.bin",
             std::string("\xc3\xa9\xc3\xbc\xe2\x94\x80\xe2\x82\xac\xf0\x9f\x98\x80\xc0\xaf\xed\xa0\x80"
                         "\xe2\x80\xa2\x1b\xc3\xa9\xff\xfe\xe2\x82"));
}

// ---- line-mode shell input -------------------------------------------------

void make_line_mode_seeds() {
  // The task numbers are those of the folder the line-mode target builds: 3 holds unreadable
  // hours, 5 exists twice, and 6 belongs to a deleted record. ADD 4 1 would make 9999.50 into
  // 10000.50, eight characters for a field of seven.
  write_seed("line_mode", "updates.txt",
             "FOLDER FUZZ\nSET 1 2.5\nADD 1 +1\nSUB 2 0.5\nSET 3 4\nADD 4 1\nSET 5 1.25\nSET 0005 -1\n"
             "SET 700000 3\nSET 6 1\nADD 1 0.004\nTOTAL 1 2.5+3 +4\nDIR\nHELP\nQUIT\n");
  // The first SET comes before any folder is open. Bad folder names, bad numbers, wrong word
  // counts, blank lines, tabs and an overlong line follow.
  write_seed("line_mode", "errors.txt",
             "SET 1 1\nFOLDER\nFOLDER ../FUZZ\nFOLDER NOPE\nFOLDER TOOLONGNAME\nfolder fuzz\nset 1 -2.5\n"
             "set 1 x\nset abc 1\nset 99999999999 1\nset 1 1 1\nadd 1 99999999\nsub 1 99999999\n"
             "TOTAL a\nTOTAL 1..2\n\n   \nSET 1 1\r\n"
             "THIS LINE IS FAR TOO LONG FOR THE SHELL TO TAKE AS ONE COMMAND, SO IT IS REFUSED WHOLE "
             "AND NOTHING IS DONE\nSET\t1\t1\nQUIT NOW\n");
  // The target XORs its input over the records of BAD, so the text of this script also decides how
  // that folder is damaged. The final quit has no newline, to cover a last line ended by the end
  // of the file.
  write_seed("line_mode", "damaged.txt",
             "FOLDER BAD\nSET 1 1\nADD 2 1\nSUB 5 1\nSET 700000 1\nDIR\nFOLDER FUZZ\nSET 1 1\nFOLDER BAD\nquit");
}

// ---- configuration files ---------------------------------------------------

std::vector<uint8_t> config_seed(int flags, const std::vector<uint8_t> &config_bytes, const CounterFile *counter_file,
                                 size_t counter_length) {
  // Layout: a flags byte, a length byte, the configuration, then the counters up to the end of the
  // seed. The length is one byte, so the configuration may be at most 255 bytes long.
  std::vector<uint8_t> seed = {static_cast<uint8_t>(flags), static_cast<uint8_t>(config_bytes.size())};
  append(seed, config_bytes.data(), config_bytes.size());
  if (counter_file) append(seed, counter_file, counter_length);
  return seed;
}

void make_config_seeds() {
  // The files as the program writes them on its first start.
  std::string directory = fuzz_make_data_directory();
  clock_use_virtual(true);
  // Set to nine in the morning on 5 March 2026 before the configuration is loaded, so that nothing
  // written on a first start can pick up the real time.
  clock_set_virtual(2026, 3, 5, 9 * 3600);
  load_configuration(directory.c_str(), &config);
  std::vector<uint8_t> config_file = fuzz_read_file(directory, "TSK.CFG");
  fuzz_remove_data_directory(directory);
  // Also catches a file that was never written, since that reads as empty.
  FUZZ_CHECK(config_file.size() == sizeof(ConfigRecord));

  CounterFile counter_file{41, 7, 3, 0, 302};
  write_seed("config", "default.bin", config_seed(0x04, config_file, &counter_file, sizeof counter_file));
  // With no configuration and no counters, this seed is just two bytes: the flags 0x0B and a
  // length of 0.
  write_seed("config", "missing.bin", config_seed(0x03 | 0x08, {}, nullptr, 0));

  ConfigRecord record;
  default_configuration(&record);
  // Four bytes, so the terminating NUL is copied along with the letters. ZZZ is the last code of
  // three capital letters, which leaves no simple next one.
  memcpy(record.next_folder_code, "ZZZ", 4);
  memset(record.compressed_print_code, 'F', sizeof record.compressed_print_code);  // no terminator
  // Mixes proper hex pairs such as 1b and 00 with a bad digit, a group of three and a group
  // starting with x.
  set_text(record.normal_print_code, sizeof record.normal_print_code, "1b 4g 00 123 x7");
  // Far beyond the seven lists a folder keeps.
  record.default_sort_order = 99;
  std::vector<uint8_t> odd(reinterpret_cast<uint8_t *>(&record), reinterpret_cast<uint8_t *>(&record) + sizeof record);
  // Counters at their top values: one more than 0xFFFFFFFF is 0 in 32 bits, so counting up has to
  // deal with the wrap.
  CounterFile full{COUNTER_MASK, 0, COUNTER_MASK, 0xFFFFFFFFu, 0};
  write_seed("config", "wrap.bin", config_seed(0x04, odd, &full, sizeof full));
  write_seed("config", "down.bin", config_seed(0x08, odd, &counter_file, sizeof counter_file));

  std::vector<uint8_t> short_config(config_file.begin(), config_file.begin() + 40);
  // Both parts are cut, the configuration to 40 bytes and the counters to 10.
  write_seed("config", "short.bin", config_seed(0x0C, short_config, &counter_file, 10));
  std::vector<uint8_t> long_config = config_file;
  long_config.resize(120, 'X');
  std::vector<uint8_t> seed = config_seed(0x04, long_config, &counter_file, sizeof counter_file);
  // The counters carry no length of their own, so bytes put at the end of the seed become part of
  // them.
  seed.insert(seed.end(), 12, 0xEE);  // SYS.CFG longer than its counters
  write_seed("config", "long.bin", seed);
}

// ---- calendar and resource database ----------------------------------------

CalendarFile seed_calendar;
// append_year, add_person and open_calendar work on these two shared databases without being
// handed them. Both must be open before add_person runs, and both are closed before their files
// are read.
ResourceDatabase seed_resources;

// Appends a year after the chain's last record `tail`. Its record, or -1.
int append_year(int tail, int full_year) {
  int record = record_file_allocate(seed_calendar.file);
  FUZZ_CHECK(record > 0);
  CalendarYear year;
  new_company_year(&year, full_year, full_year % 2);
  year.days[9] = DAY_HOLIDAY;
  year.days[40] = DAY_VACATION;
  year.days[70] = 55;
  // The new record points back to the tail, and a next of 0 marks the end of the chain; 0 can
  // serve for that because allocated records are above 0. The new year is written before the old
  // tail is made to point at it.
  year.previous = static_cast<int16_t>(tail);
  year.next = 0;
  FUZZ_CHECK(record_file_write(seed_calendar.file, static_cast<uint16_t>(record), &year, RECORD_IN_USE) >= 0);
  CalendarYear before;
  FUZZ_CHECK(calendar_read_year(&seed_calendar, tail, &before) == 0);
  before.next = static_cast<int16_t>(record);
  // Rewrites only the link of the old tail, with the in-use flag left as it was.
  FUZZ_CHECK(record_file_write(seed_calendar.file, static_cast<uint16_t>(tail), &before, KEEP_FLAG) >= 0);
  return record;
}

int add_person(const std::string &directory, const char *name, const char *department, bool with_calendar,
               int extra_years) {
  int record = record_file_allocate(seed_resources.file);
  FUZZ_CHECK(record > 0);
  ResourceRecord person;
  init_resource_head(&person);
  set_text(person.name, sizeof person.name, name);
  set_text(person.department, sizeof person.department, department);
  set_text(person.city, sizeof person.city, "SPRINGFIELD");
  set_text(person.phone, sizeof person.phone, "555-0100");
  // Draws the next number from the counters in the directory, so people are numbered in the order
  // they are added.
  person.serial = static_cast<int32_t>(next_resource_number(directory.c_str(), +1));
  if (with_calendar) {
    // The chain starts in the year of the virtual clock, which open_calendar has set. With 2026
    // and two extra years it covers 2026, 2027 and 2028.
    int head = calendar_new_chain(&seed_calendar, clock_today().year);
    FUZZ_CHECK(head > 0);
    int tail = head;
    for (int y = 1; y <= extra_years; ++y) tail = append_year(tail, clock_today().year + y);
    person.calendar_head = static_cast<int16_t>(head);
  }
  // Comes last, so that the person goes into the list with the serial number and the head of the
  // calendar chain already filled in.
  FUZZ_CHECK(resource_insert(&seed_resources, record, &person) == 0);
  return record;
}

std::vector<uint8_t> people_seed(int flags, const std::vector<uint8_t> &calendar, const std::vector<uint8_t> &res) {
  // The calendar's size goes in two bytes, low byte first: 1000 is stored as 0xE8, 0x03. It must
  // stay below 65536. The resource bytes need no size, as they run to the end.
  std::vector<uint8_t> seed = {static_cast<uint8_t>(flags), static_cast<uint8_t>(calendar.size()),
                               static_cast<uint8_t>(calendar.size() >> 8)};
  append(seed, calendar.data(), calendar.size());
  append(seed, res.data(), res.size());
  return seed;
}

// Handed to calendar_open for a calendar that does not exist yet; the answer 0 stands for closed
// on weekends.
int closed_on_weekends() { return 0; }

// Creates the calendar of `directory` on `first_year` (closed on weekends), then opens it
// as of `year`; years are added up to it.
void open_calendar(const std::string &directory, int first_year, int year) {
  // The clock is put in the first year while the calendar is created, then moved to the final year
  // before it is reopened. It stays there, and add_person relies on it.
  clock_set_virtual(first_year, 1, 15, 9 * 3600);
  FUZZ_CHECK(calendar_open(&seed_calendar, directory.c_str(), clock_today().year, closed_on_weekends) == CALENDAR_OPENED);
  // Record 0 holds the first year of the company calendar. From 2024 to 2026 the loop adds 2025
  // behind it and 2026 behind that; with equal years it adds nothing.
  int tail = 0;
  for (int y = first_year + 1; y <= year; ++y) tail = append_year(tail, y);
  FUZZ_CHECK(calendar_close(&seed_calendar) == 0);
  clock_set_virtual(year, 3, 5, 9 * 3600);
  // No callback is needed this time, because the calendar already exists.
  FUZZ_CHECK(calendar_open(&seed_calendar, directory.c_str(), clock_today().year, nullptr) == CALENDAR_OPENED);
}

void make_people_seeds() {
  clock_use_virtual(true);

  std::string directory = fuzz_make_data_directory();
  load_configuration(directory.c_str(), &config);
  open_calendar(directory, 2024, 2026);
  FUZZ_CHECK(resource_open(&seed_resources, directory.c_str()) == nullptr);
  // The people cover a repeated name and department, a name in small letters, an empty department,
  // and entries with and without a calendar of their own.
  add_person(directory, "MILLER", "SALES", true, 2);
  add_person(directory, "adams", "SALES", false, 0);
  add_person(directory, "ZIMMER", "", true, 0);
  add_person(directory, "BROWN", "ADMIN", true, 1);
  add_person(directory, "MILLER", "SALES", false, 0);
  // Both databases are closed before their files are read, so that the bytes are those of finished
  // files.
  FUZZ_CHECK(resource_close(&seed_resources) == 0);
  FUZZ_CHECK(calendar_close(&seed_calendar) == 0);
  std::vector<uint8_t> calendar = fuzz_read_file(directory, "CALENDAR.DB");
  std::vector<uint8_t> resources = fuzz_read_file(directory, "RES.DB");
  fuzz_remove_data_directory(directory);
  write_seed("people", "people.bin", people_seed(0, calendar, resources));
  write_seed("people", "no_resources.bin", people_seed(1, calendar, {}));
  write_seed("people", "short_resources.bin",
             people_seed(0, calendar, std::vector<uint8_t>(resources.begin(), resources.begin() + 30)));

  directory = fuzz_make_data_directory();
  // Here the calendar has the single year 2026 and the resource database holds nobody.
  open_calendar(directory, 2026, 2026);
  FUZZ_CHECK(resource_open(&seed_resources, directory.c_str()) == nullptr);
  FUZZ_CHECK(resource_close(&seed_resources) == 0);
  FUZZ_CHECK(calendar_close(&seed_calendar) == 0);
  write_seed("people", "fresh.bin",
             people_seed(0, fuzz_read_file(directory, "CALENDAR.DB"), fuzz_read_file(directory, "RES.DB")));
  fuzz_remove_data_directory(directory);

  // A calendar that starts after the fuzz target's today (5 March 2026).
  directory = fuzz_make_data_directory();
  open_calendar(directory, 2027, 2027);
  FUZZ_CHECK(calendar_close(&seed_calendar) == 0);
  write_seed("people", "future.bin", people_seed(1, fuzz_read_file(directory, "CALENDAR.DB"), {}));
  fuzz_remove_data_directory(directory);
}

}  // namespace

// Needs exactly one argument and returns 2 without it. A failed check in any step aborts, leaving
// the seeds written so far; running again simply overwrites files of the same name.
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  output_root = argv[1];
  // Must come before the first seed, as write_seed makes only the directory below this one. An
  // existing directory is fine.
  mkdir(output_root.c_str(), 0777);
  make_folder_seeds();
  make_key_seeds();
  make_line_mode_seeds();
  make_config_seeds();
  make_people_seeds();
  make_transfer_seeds();
  return 0;
}
