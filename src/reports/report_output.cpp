// Report bytes reach a file or the printer exactly as sent (CP437, no
// translation). A write that fails is remembered, so that the report can
// say it did not complete instead of claiming success.
#include "reports/report_output.h"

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
  return out->fd < 0 ? -1 : 0;
}

void open_report_printer(ReportOutput *out, const ReportSettings *settings) {
  *out = ReportOutput{};
  out->fd = -1;
  out->carriage_returns = settings->carriage_returns;
}

static void send_byte(ReportOutput *out, unsigned char c) {
  if (out->failed) return;
  if (!out->to_file) {
    out->job.bytes.push_back(static_cast<char>(c));
    return;
  }
  if (file_write(out->fd, &c, 1) != 1) out->failed = 1;
}

void report_put_char(ReportOutput *out, unsigned char c) {
  if (c == '\n' && out->carriage_returns) send_byte(out, '\r');
  send_byte(out, c);
}

void report_put_text(ReportOutput *out, const char *text) {
  for (; *text; ++text) report_put_char(out, static_cast<unsigned char>(*text));
}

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
  for (int i = 0; i < count; ++i) send_byte(out, bytes[i]);
}

int close_report_output(ReportOutput *out) {
  int result = out->failed ? -1 : 0;
  if (out->to_file) {
    if (out->fd >= 0) {
      if (file_sync(out->fd) != 0) result = -1;
      if (file_close(out->fd) != 0) result = -1;
    }
    out->fd = -1;
    return result;
  }
  if (result == 0 && !out->job.bytes.empty() && printer_submit(&out->job) != 0) result = -1;
  out->job.bytes.clear();
  return result;
}
