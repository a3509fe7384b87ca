// Task text for the open formats. Inside, text is CP437 and dates are
// MMDDYY; outside, text is UTF-8 and dates are calendar dates or UTC
// timestamps. A date has no time of day: it leaves as the local midnight
// and comes back as the local date of the time it names, so a date keeps
// its day in every time zone.
#include "openformats/task_text.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/file_io.h"
#include "store/dates.h"

// Printable ASCII is copied as it stands. The other bytes, control codes and 0x7F included, go
// through the CP437 table, so a stored byte such as 0x01 leaves as its glyph and not as a control
// code. The reserve is only a guess, as a glyph outside ASCII takes two or more UTF-8 bytes.
std::string glyph_text(const std::string &bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else
      append_utf8(out, cp437_to_unicode(c));
  }
  return out;
}

// strnlen stops at `width`, so the field may lack a terminator when it is full. Only trailing
// blanks count as padding; leading ones belong to the text and stay.
std::string field_text(const char *field, int width) {
  int n = static_cast<int>(strnlen(field, width));
  while (n > 0 && field[n - 1] == ' ') --n;
  return glyph_text(std::string(field, n));
}

namespace {

// Every CP437 byte by the code point the screen shows for it, sorted by
// code point, for the way back. 0x00 shows as a blank too but is never
// stored text, so the blank maps to 0x20 only.
struct GlyphByte {
  uint32_t code_point;
  unsigned char byte;
};
struct GlyphTable {
  // Bytes 1 to 255 sit at index b - 1 until the sort, after which the position says nothing about
  // the byte.
  GlyphByte entries[255];
  GlyphTable() {
    for (int b = 1; b < 256; ++b) entries[b - 1] = {cp437_to_unicode(static_cast<unsigned char>(b)),
                                                    static_cast<unsigned char>(b)};
    std::sort(std::begin(entries), std::end(entries),
              [](const GlyphByte &a, const GlyphByte &b) { return a.code_point < b.code_point; });
  }
  // Binary search, which relies on the order the constructor made. -1 means that CP437 has no
  // glyph for the code point.
  int byte_of(uint32_t cp) const {
    const GlyphByte *at = std::lower_bound(std::begin(entries), std::end(entries), cp,
                                           [](const GlyphByte &e, uint32_t value) { return e.code_point < value; });
    return at != std::end(entries) && at->code_point == cp ? at->byte : -1;
  }
};

const GlyphTable &glyphs() {
  // Built on the first call and shared from then on.
  static const GlyphTable table;
  return table;
}

// The text composed to NFC; as it was when the normalizer cannot work on it.
std::string composed(const std::string &text) {
  // Composing matters because CP437 holds accented letters as single bytes: "e" followed by U+0301
  // would otherwise become "e" and "?", while the composed U+00E9 finds its byte.
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return text;
  // UTF-16 needs no more units than UTF-8 has bytes, so this is large enough, with one unit for
  // the terminator.
  std::vector<UChar> wide(text.size() + 1);
  int32_t wide_length = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, text.data(),
                static_cast<int32_t>(text.size()), &status);
  // Broken UTF-8 ends here too. The text goes back unchanged, and the caller's own decoding deals
  // with the bad bytes one by one.
  if (U_FAILURE(status)) return text;
  if (unorm2_isNormalized(nfc, wide.data(), wide_length, &status) && U_SUCCESS(status)) return text;
  // ICU calls do nothing when handed a failed status, so a failure of the check above must be
  // cleared before normalizing.
  status = U_ZERO_ERROR;
  // NFC grows UTF-16 text to at most three times its length.
  std::vector<UChar> normal(static_cast<size_t>(wide_length) * 3 + 1);
  int32_t normal_length =
      unorm2_normalize(nfc, wide.data(), wide_length, normal.data(), static_cast<int32_t>(normal.size()), &status);
  if (U_FAILURE(status)) return text;
  // One UTF-16 unit gives at most three UTF-8 bytes; a surrogate pair gives four for its two
  // units.
  std::string out(static_cast<size_t>(normal_length) * 3 + 1, '\0');
  int32_t out_length = 0;
  u_strToUTF8(&out[0], static_cast<int32_t>(out.size()), &out_length, normal.data(), normal_length, &status);
  if (U_FAILURE(status)) return text;
  out.resize(static_cast<size_t>(out_length));
  return out;
}

void note_replaced(FieldLoss *loss, const std::string &character) {
  // Each character is listed once; the lists are short.
  for (size_t at = loss->replaced.find(character); at != std::string::npos;
       at = loss->replaced.find(character, at + 1)) {
    // A match counts only if it ends the list or the next byte starts a new character; a
    // continuation byte there would mean that only part of a longer character matched.
    size_t next = at + character.size();
    if (next == loss->replaced.size() || (static_cast<unsigned char>(loss->replaced[next]) & 0xC0) != 0x80) return;
  }
  loss->replaced += character;
}

}  // namespace

// Gives one byte per code point, or "?" where none fits. `loss` must not be null and is only added
// to, not reset, so a caller can collect the losses of several lines in one.
std::string outside_to_cp437(const std::string &text, FieldLoss *loss) {
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  // ASCII is NFC already and skips the normalizer. Binding to the reference keeps the resulting
  // temporary alive to the end of the function.
  const std::string &source = ascii ? text : composed(text);
  std::string out;
  out.reserve(source.size());
  size_t i = 0;
  while (i < source.size()) {
    uint32_t cp = 0;
    size_t len = decode_utf8(source, i, cp);
    if (len == 0) {
      out += '?';
      note_replaced(loss, "\xEF\xBF\xBD");  // the replacement character stands for a broken byte
      // Moves on by one byte only, so a valid character right after the broken byte is still read.
      ++i;
      continue;
    }
    // Control codes other than tab and line breaks, as well as 0x7F, match no branch and stay at
    // -1. The glyphs that CP437 shows for those bytes are still reachable through their own code
    // points.
    int byte = -1;
    if (cp >= 0x20 && cp < 0x7F) {
      byte = static_cast<int>(cp);
    } else if (cp == '\t' || cp == '\n' || cp == '\r') {
      byte = ' ';
      loss->blanked = true;
    } else if (cp >= 0x80) {
      byte = glyphs().byte_of(cp);
    }
    if (byte < 0) {
      out += '?';
      note_replaced(loss, source.substr(i, len));
    } else {
      out += static_cast<char>(byte);
    }
    i += len;
  }
  return out;
}

// `field` must hold width + 1 bytes. Trailing blanks go before the length is measured, so they do
// not count as a cut: with width 3, "ab   " is stored as "ab " with no loss, while "abcd" becomes
// "abc" and sets `cut`.
FieldLoss set_field(char *field, int width, const std::string &text) {
  FieldLoss loss;
  std::string bytes = outside_to_cp437(text, &loss);
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == ' ') --end;
  bytes.resize(end);
  if (bytes.size() > static_cast<size_t>(width)) {
    loss.cut = true;
    bytes.resize(width);
  }
  memset(field, ' ', width);
  memcpy(field, bytes.data(), bytes.size());
  field[width] = '\0';
  return loss;
}

std::string shown_characters(const std::string &replaced) {
  std::string out;
  for (size_t i = 0; i < replaced.size();) {
    uint32_t cp = 0;
    size_t len = decode_utf8(replaced, i, cp);
    // A broken byte must still move the loop forward.
    if (len == 0) len = 1;
    // Control codes have no visible form in a message, so they are spelled out: a bell becomes
    // "U+0007".
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      char code[16];
      snprintf(code, sizeof code, "U+%04X", cp);
      out += code;
    } else {
      out.append(replaced, i, len);
    }
    i += len;
  }
  return out;
}

// The three results are written only when the date is valid; on false they keep what they held.
bool stored_date_parts(const char *date, int *year, int *month, int *day) {
  if (!is_valid_date(date)) return false;
  *month = (date[0] - '0') * 10 + (date[1] - '0');
  *day = (date[2] - '0') * 10 + (date[3] - '0');
  // Two-digit years are read in the window 1980 to 2079: "010279" is in 2079, "010280" in 1980.
  int yy = (date[4] - '0') * 10 + (date[5] - '0');
  *year = yy < 80 ? 2000 + yy : 1900 + yy;
  return true;
}

bool stored_date_from(int year, int month, int day, char stored[7]) {
  // The same window as in stored_date_parts. A year outside it would lose its century and come
  // back as another year.
  if (year < 1980 || year > 2079 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  char text[16];
  snprintf(text, sizeof text, "%02d%02d%02d", month, day, year % 100);
  // Seven bytes take the terminator along. The buffer is filled before the last check, so a day
  // such as February 30 leaves text in `stored` although the result is false.
  memcpy(stored, text, 7);
  return is_valid_date(stored) != 0;
}

// A stored date in a printf form of year, month and day; "" for no date.
static std::string calendar_date(const char *date, const char *form) {
  int y, m, d;
  if (!stored_date_parts(date, &y, &m, &d)) return "";
  char text[16];
  snprintf(text, sizeof text, form, y, m, d);
  return text;
}

std::string iso_date(const char *date) { return calendar_date(date, "%04d-%02d-%02d"); }
std::string compact_date(const char *date) { return calendar_date(date, "%04d%02d%02d"); }

std::string utc_timestamp_of(long long seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  if (!gmtime_r(&t, &utc)) return "";
  char text[64];
  snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
           utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string utc_timestamp(const char *date) {
  int y, m, d;
  if (!stored_date_parts(date, &y, &m, &d)) return "";
  struct tm local;
  memset(&local, 0, sizeof local);
  local.tm_year = y - 1900;
  local.tm_mon = m - 1;
  local.tm_mday = d;
  // Lets mktime find out whether summer time holds on that day. In a zone two hours ahead of UTC,
  // "070424" becomes 20240703T220000Z.
  local.tm_isdst = -1;
  time_t t = mktime(&local);
  // Stored dates start in 1980, so -1 cannot be a real midnight here and means failure.
  if (t == static_cast<time_t>(-1)) return "";
  return utc_timestamp_of(static_cast<long long>(t));
}

// Converts a day once and answers from the table afterwards. The reference points into the
// object's own table, or to a shared empty string for an invalid date, so it must not outlive the
// object.
const std::string &MidnightStamps::of(const char *date) {
  static const std::string none;
  DayNumber day = day_number(date);
  if (day == INVALID_DAY) return none;
  if (known_.empty()) {
    known_.assign(INVALID_DAY, false);
    stamps_.resize(INVALID_DAY);
  }
  // The separate flag also remembers a day whose conversion gave an empty stamp.
  if (!known_[day]) {
    stamps_[day] = utc_timestamp(date);
    known_[day] = true;
  }
  return stamps_[day];
}

// `count` decimal digits at text[at]; -1 when any is not a digit.
static int digits_at(const std::string &text, size_t at, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    // No bounds check here: take_digits makes sure beforehand that `count` characters are left.
    char c = text[at + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Lets the reader tell an impossible day from one that merely cannot be stored: 18990230 is not a
// date, 18990228 is out of range. By the leap rule 2000 has a February 29 and 1900 has none.
static bool calendar_day_exists(int y, int m, int d) {
  static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > days[m - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return !(m == 2 && d == 29 && !leap);
}

DateRead stored_date_of_time(long long seconds, char stored[7]) {
  // Outside the years a stored date holds there is no need to ask the zone.
  if (seconds < days_from_civil(1979, 12, 30) * 86400LL || seconds > days_from_civil(2080, 1, 2) * 86400LL)
    return DATE_OUT_OF_RANGE;
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&t, &local)) return DATE_NOT_A_DATE;
  // The limits above are a little wider than the stored years because the zone can move the day.
  // 1979-12-31 23:00 UTC is already January 1, 1980 two hours further east, so the local year
  // decides.
  return stored_date_from(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, stored) ? DATE_READ
                                                                                         : DATE_OUT_OF_RANGE;
}

// Reads `count` digits at `*at` and moves past them; -1 when they are not there.
static int take_digits(const std::string &text, size_t *at, int count) {
  // `*at` moves only on success.
  if (*at + static_cast<size_t>(count) > text.size()) return -1;
  int value = digits_at(text, *at, count);
  if (value >= 0) *at += static_cast<size_t>(count);
  return value;
}

// Skips `separator` at `*at` when the form is the extended one.
static bool take_separator(const std::string &text, size_t *at, bool extended, char separator) {
  // The basic form has no separators, so there is nothing to read and `*at` stays.
  if (!extended) return true;
  if (*at >= text.size() || text[*at] != separator) return false;
  ++*at;
  return true;
}

DateRead read_outside_date(const std::string &text, char stored[7]) {
  if (text.empty()) return DATE_NOT_A_DATE;
  // Seconds since 1970, as a task manager also writes them.
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    // Eight digits are a date, YYYYMMDD. Read as seconds they would fall in 1973 at the latest,
    // before any stored year, so no usable time is lost. More than 12 digits are turned away
    // before stoll, which therefore cannot overflow.
    if (text.size() != 8) return text.size() > 12 ? DATE_OUT_OF_RANGE : stored_date_of_time(std::stoll(text), stored);
  }
  size_t at = 0;
  // The fifth character settles the form for date and time together; a mixture such as 2024-0705
  // or 2024-07-05T1030 is refused.
  bool extended = text.size() > 4 && text[4] == '-';
  int y = take_digits(text, &at, 4);
  if (y < 0 || !take_separator(text, &at, extended, '-')) return DATE_NOT_A_DATE;
  int m = take_digits(text, &at, 2);
  if (m < 0 || !take_separator(text, &at, extended, '-')) return DATE_NOT_A_DATE;
  int d = take_digits(text, &at, 2);
  if (d < 0 || !calendar_day_exists(y, m, d)) return DATE_NOT_A_DATE;
  // A bare date names a day and not a moment, so no zone is applied.
  if (at == text.size()) return stored_date_from(y, m, d, stored) ? DATE_READ : DATE_OUT_OF_RANGE;
  if (text[at] != 'T') return DATE_NOT_A_DATE;
  ++at;
  int hh = take_digits(text, &at, 2), mm = -1, ss = 0;
  if (hh < 0 || !take_separator(text, &at, extended, ':')) return DATE_NOT_A_DATE;
  mm = take_digits(text, &at, 2);
  if (mm < 0) return DATE_NOT_A_DATE;
  // Seconds are optional. In the basic form they follow directly as digits; a colon there is not
  // skipped by take_separator and then fails as a digit.
  if (at < text.size() && (text[at] == ':' || (!extended && isdigit(static_cast<unsigned char>(text[at]))))) {
    if (!take_separator(text, &at, extended, ':') || (ss = take_digits(text, &at, 2)) < 0) return DATE_NOT_A_DATE;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
      ++at;
      while (at < text.size() && isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
  }
  // Hour 24 and second 60 pass and simply carry over in the sum below: 20240705T240000Z counts as
  // 20240706T000000Z.
  if (hh > 24 || mm > 59 || ss > 60) return DATE_NOT_A_DATE;
  // Without a zone the time is local, and the day is the one written.
  if (at == text.size()) return stored_date_from(y, m, d, stored) ? DATE_READ : DATE_OUT_OF_RANGE;
  long offset = 0;  // seconds east of UTC
  if (text[at] == 'Z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    int sign = text[at] == '+' ? 1 : -1;
    ++at;
    int oh = take_digits(text, &at, 2), om = 0;
    if (oh < 0) return DATE_NOT_A_DATE;
    // The colon in the offset is optional in both forms, and so are the minutes.
    if (at < text.size() && text[at] == ':') ++at;
    if (at < text.size() && (om = take_digits(text, &at, 2)) < 0) return DATE_NOT_A_DATE;
    if (oh > 23 || om > 59) return DATE_NOT_A_DATE;
    offset = sign * (oh * 3600L + om * 60L);
  } else {
    return DATE_NOT_A_DATE;
  }
  if (at != text.size()) return DATE_NOT_A_DATE;
  // The offset is taken off to reach UTC, then the local day is looked up. 20240705T013000+0530
  // has offset 19800 and is 20:00 UTC on July 4.
  return stored_date_of_time(days_from_civil(y, m, d) * 86400LL + hh * 3600 + mm * 60 + ss - offset, stored);
}

bool parse_outside_date(const std::string &text, char stored[7]) { return read_outside_date(text, stored) == DATE_READ; }

bool hours_value(const char *field, double *hours) {
  char text[9];
  // At most seven characters are read, so the field needs no terminator.
  snprintf(text, sizeof text, "%.7s", field);
  char *end;
  double value = strtod(text, &end);
  // A blank field ends here, since strtod finds no number in it; `*hours` is then left alone.
  if (end == text) return false;
  while (*end == ' ') ++end;
  // strtod also accepts "inf" and "nan", which are no hours.
  if (*end != '\0' || !std::isfinite(value)) return false;
  *hours = value;
  return true;
}

std::string hours_text(const char *field) {
  std::string text(field, strnlen(field, 7));
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool set_hours(char *field, double hours) {
  if (!std::isfinite(hours)) return false;
  char text[32];
  int n = snprintf(text, sizeof text, "%7.2f", hours);
  // The width is only a minimum for snprintf, so larger values come out longer. 9999.99 just fits;
  // 9999.996 rounds to 10000.00, eight characters, and is refused with the field untouched.
  if (n < 0 || n > 7) return false;
  // Seven characters and the terminator: `field` must hold eight bytes.
  memcpy(field, text, 8);
  return true;
}

std::string memo_text(const std::string &memo) {
  std::string out;
  size_t kept = 0;  // length of `out` up to its last non-empty line
  for (size_t at = 0; at < memo.size(); at += TASK_MEMO_WIDTH) {
    std::string line = memo.substr(at, TASK_MEMO_WIDTH);
    // Zero bytes become blanks first, so that they are trimmed like padding.
    for (char &c : line)
      if (c == '\0') c = ' ';
    size_t end = line.find_last_not_of(' ');
    line = end == std::string::npos ? "" : line.substr(0, end + 1);
    if (at > 0) out += '\n';
    out += glyph_text(line);
    if (!line.empty()) kept = out.size();
  }
  // Drops the newlines of empty lines at the end; empty lines before or between text stay.
  out.resize(kept);
  return out;
}

// Splits one memo line of CP437 into pieces of at most the memo width,
// breaking after the last blank of a piece where there is one.
static void wrap_line(const std::string &line, std::vector<std::string> *pieces) {
  size_t at = 0;
  // The body runs at least once, so an empty line still yields one empty piece and keeps its place
  // in the memo.
  do {
    size_t rest = line.size() - at;
    size_t take = rest;
    if (rest > static_cast<size_t>(TASK_MEMO_WIDTH)) {
      take = TASK_MEMO_WIDTH;
      size_t blank = line.rfind(' ', at + TASK_MEMO_WIDTH - 1);
      // The blank stays with the piece before it. If the width were 10, "hello wonderful" would
      // split into "hello " and "wonderful". Without a blank after the first character, the word
      // is broken at the full width.
      if (blank != std::string::npos && blank > at) take = blank - at + 1;
    }
    pieces->push_back(line.substr(at, take));
    at += take;
  } while (at < line.size());
}

std::string memo_from_text(const std::string &text, FieldLoss *loss) {
  std::vector<std::string> lines;
  size_t start = 0;
  // `<=` lets empty text, and the end after a final newline, count as one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Removes the CR of a CRLF line end, which would otherwise be turned into a blank and reported
    // as a loss.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string bytes = outside_to_cp437(line, loss);
    // Trimmed before wrapping, so trailing blanks cannot spill into a further line.
    size_t last = bytes.find_last_not_of(' ');
    bytes = last == std::string::npos ? "" : bytes.substr(0, last + 1);
    wrap_line(bytes, &lines);
    start = end + 1;
  }
  if (lines.size() > static_cast<size_t>(TASK_MEMO_LINES)) {
    // Dropping empty lines loses nothing, so only a line with text counts as a cut.
    for (size_t i = TASK_MEMO_LINES; i < lines.size(); ++i)
      if (!lines[i].empty()) loss->cut = true;
    lines.resize(TASK_MEMO_LINES);
  }
  std::string memo;
  for (const std::string &line : lines) {
    memo += line;
    // Each line is padded to the full width because memo_text finds lines by position alone.
    // wrap_line keeps pieces within the width, so the count cannot go below zero.
    memo.append(TASK_MEMO_WIDTH - line.size(), ' ');
  }
  // The last line needs no padding, and a memo of blanks only becomes empty.
  size_t last = memo.find_last_not_of(' ');
  memo.resize(last == std::string::npos ? 0 : last + 1);
  return memo;
}
