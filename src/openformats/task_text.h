// The text of a task as it leaves the program and as it comes back: fields
// as trimmed UTF-8, stored dates as calendar dates and timestamps, hours as
// numbers, and the memo (a grid of fixed lines) as lines of text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The task memo's grid: lines of this many characters, this many lines.
constexpr int TASK_MEMO_WIDTH = 55;
constexpr int TASK_MEMO_LINES = 45;
// Longest memo file read for an export (the transfer files' limit).
constexpr long MEMO_READ_LIMIT = 16000;

// Stored CP437 bytes as UTF-8 the way the screen shows them: 0x01-0x1F and
// 0x7F become the code page's glyphs (a stored 0x0A is "◙", never a line
// end), 0x00 a blank. outside_to_cp437 gives the same bytes back.
std::string glyph_text(const std::string &bytes);

// A blank-padded CP437 field of at most `width` characters as UTF-8 (as
// glyph_text), with trailing blanks removed.
std::string field_text(const char *field, int width);

// What storing an outside text into a task lost.
struct FieldLoss {
  bool cut = false;      // longer than the field: cut to its width
  bool blanked = false;  // tabs or line ends (real control characters) became blanks
  std::string replaced;  // characters the code page lacks, each once, in order: they became '?'
};
// UTF-8 text as CP437: composed to NFC first (so "e" and a combining acute
// is the code page's "é"), then each character the code page has becomes
// its byte, the glyphs of 0x01-0x1F and 0x7F included; tab, CR and LF become
// blanks; every other character becomes '?' and is listed in `loss`.
std::string outside_to_cp437(const std::string &text, FieldLoss *loss);
// Stores UTF-8 `text` into a field of `width` characters plus NUL, blank
// padded, as CP437 (outside_to_cp437).
FieldLoss set_field(char *field, int width, const std::string &text);
// The replaced characters of a loss as a note shows them: printable ones as
// they are, control characters as U+XXXX.
std::string shown_characters(const std::string &replaced);

// The first day a stored date holds: a fixed time where a format needs one
// and the task has none.
constexpr char EARLIEST_STORED_DATE[] = "010180";

// A stored date (MMDDYY) as a calendar date; false when it is no valid date.
bool stored_date_parts(const char *date, int *year, int *month, int *day);
// "YYYY-MM-DD", or "" for no date.
std::string iso_date(const char *date);
// "YYYYMMDD", or "" for no date.
std::string compact_date(const char *date);
// The local midnight of a stored date as a UTC timestamp "YYYYMMDDTHHMMSSZ",
// or "" for no date.
std::string utc_timestamp(const char *date);
// utc_timestamp for many tasks: each day's local midnight is worked out once
// (asking the time zone is costly), for one export at a time.
class MidnightStamps {
 public:
  const std::string &of(const char *date);

 private:
  std::vector<std::string> stamps_;  // by day number; "" until asked
  std::vector<bool> known_;
};
// A UTC time (seconds since 1970) as "YYYYMMDDTHHMMSSZ".
std::string utc_timestamp_of(long long seconds);
// What reading an outside date found.
enum DateRead { DATE_READ = 0, DATE_NOT_A_DATE = 1, DATE_OUT_OF_RANGE = 2 };
// Reads a date in every form task managers write: seconds since 1970, ISO
// 8601 basic or extended ("20151018T144200", "2026-08-15T10:00:00Z"), with
// or without seconds, fractions and a zone (Z, +HH, +HHMM, +HH:MM), or a
// calendar date alone ("2026-08-15", "20260815"). A time with a zone is
// taken as the local date it falls on; one without is local time already,
// so its day is the one written. DATE_OUT_OF_RANGE outside 1980..2079, the
// years a stored date holds.
DateRead read_outside_date(const std::string &text, char stored[7]);
// The same, true when a date was read.
bool parse_outside_date(const std::string &text, char stored[7]);
// A UTC time (seconds since 1970) as the stored local date it falls on.
DateRead stored_date_of_time(long long seconds, char stored[7]);
// A stored date from a calendar date; false outside 1980..2079 or invalid.
bool stored_date_from(int year, int month, int day, char stored[7]);

// The hours text of a field ("   1.50") as a number; false when blank or not a number.
bool hours_value(const char *field, double *hours);
// The hours text of a field trimmed ("1.50"), or "".
std::string hours_text(const char *field);
// Writes hours as "%7.2f" into an 8-byte field; false (field untouched) when
// they do not fit seven characters or are not finite.
bool set_hours(char *field, double hours);

// The memo bytes (lines of TASK_MEMO_WIDTH characters without separators)
// as UTF-8 lines joined by "\n", each without trailing blanks, trailing empty
// lines dropped.
std::string memo_text(const std::string &memo);
// UTF-8 text ("\n" or "\r\n" ends a line) as memo bytes: each line padded to
// the memo width (a longer line wraps at its last blank, else is cut into
// pieces), cut after the last non-blank character. At most TASK_MEMO_LINES
// lines are kept; `loss` says what was lost or replaced.
std::string memo_from_text(const std::string &text, FieldLoss *loss);
