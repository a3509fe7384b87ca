// Report bytes reach a file or the printer exactly as sent (CP437, no
// translation). A block write that fails is remembered, so that the report
// can say it did not complete instead of claiming success; so is a read
// that stopped the report short.
#include "reports/report_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/config_files.h"
#include "platform/file_io.h"

static const char REPORT_EXTENSION[] = ".PRT";

int open_report_file(ReportOutput *out, const char *directory, const char *name, const ReportSettings *settings) {
  *out = ReportOutput{};
  out->fd = -1;
  out->to_file = 1;
  out->carriage_returns = settings->carriage_returns;
  char file_name[16];
  snprintf(file_name, sizeof file_name, "%.8s%s", name, REPORT_EXTENSION);
  out->fd = file_open(directory, file_name, OPEN_REWRITE);
  if (out->fd < 0) return -1;
  out->block.reserve(REPORT_BLOCK_SIZE);
  return 0;
}

void open_report_printer(ReportOutput *out, const ReportSettings *settings) {
  *out = ReportOutput{};
  out->fd = -1;
  out->carriage_returns = settings->carriage_returns;
}

// Writes the collected block to the report file; a block that does not
// reach the file whole marks the output failed for good.
static void write_block(ReportOutput *out) {
  if (out->block.empty()) return;
  long count = static_cast<long>(out->block.size());
  if (!out->failed && file_write(out->fd, out->block.data(), count) != count) out->failed = 1;
  out->block.clear();
}

// Bytes exactly as given: the printer's job holds the whole report, a
// report file's bytes go out in blocks of exactly REPORT_BLOCK_SIZE (the
// last one shorter).
static void send_bytes(ReportOutput *out, const char *bytes, size_t count) {
  if (!out->to_file) {
    if (!out->failed) out->job.bytes.append(bytes, count);
    return;
  }
  while (count > 0 && !out->failed) {
    size_t part = std::min(count, REPORT_BLOCK_SIZE - out->block.size());
    out->block.append(bytes, part);
    bytes += part;
    count -= part;
    if (out->block.size() == REPORT_BLOCK_SIZE) write_block(out);
  }
}

void report_put_bytes(ReportOutput *out, const char *bytes, size_t count) {
  if (!out->carriage_returns) {
    send_bytes(out, bytes, count);
    return;
  }
  // Runs without a line feed go out whole; each line feed gets its CR.
  static const char CR_LF[] = "\r\n";
  while (count > 0) {
    const char *feed = static_cast<const char *>(memchr(bytes, '\n', count));
    size_t run = feed ? static_cast<size_t>(feed - bytes) : count;
    send_bytes(out, bytes, run);
    if (!feed) return;
    send_bytes(out, CR_LF, 2);
    bytes += run + 1;
    count -= run + 1;
  }
}

void report_put_char(ReportOutput *out, unsigned char c) {
  if (c == '\n' && out->carriage_returns) {
    send_bytes(out, "\r\n", 2);
    return;
  }
  char byte = static_cast<char>(c);
  send_bytes(out, &byte, 1);
}

void report_put_text(ReportOutput *out, const char *text) { report_put_bytes(out, text, strlen(text)); }

void report_read_failed(ReportOutput *out) { out->read_failed = 1; }

void report_printf(ReportOutput *out, const char *format, ...) {
  char buffer[REPORT_PRINTF_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  report_put_text(out, buffer);
}

void send_printer_code(ReportOutput *out, const char *code) {
  if (out->to_file) return;
  unsigned char bytes[20];
  int count = printer_code_bytes(code, bytes, sizeof bytes);
  if (count > 0) out->job.raw = true;
  send_bytes(out, reinterpret_cast<const char *>(bytes), static_cast<size_t>(count));
}

int close_report_output(ReportOutput *out) {
  if (out->to_file && out->fd >= 0) write_block(out);
  int result = out->failed || out->read_failed ? -1 : 0;
  if (out->to_file) {
    if (out->fd >= 0) {
      if (file_sync(out->fd) != 0) result = -1;
      if (file_close(out->fd) != 0) result = -1;
    }
    out->fd = -1;
    out->block = std::string();
    return result;
  }
  if (result == 0 && !out->job.bytes.empty()) {
    out->printed = printer_submit(&out->job, &out->print_reason);
    if (out->printed != PRINT_DONE) result = -1;
  }
  out->job.bytes = std::string();
  return result;
}
