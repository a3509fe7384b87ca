// Building and writing TASK.BAT.
#include "setup/task_bat.h"

#include "platform/file_io.h"

namespace {

const char TASK_BAT_NAME[] = "TASK.BAT";

}  // namespace

std::string build_command_line(const int answers[5]) {
  std::string line = "worklark ";
  line += (answers[0] == 'c' || answers[0] == 'C') ? "-c" : "-m";
  if (answers[1] >= '1' && answers[1] <= '4') {
    line += " -p";
    line += static_cast<char>(answers[1]);
  }
  if (answers[2] == '2') line += " -a";
  if (answers[3] == '1') line += " -x";
  if (answers[4] == 'Y' || answers[4] == 'y') line += " -q";
  return line;
}

TaskBatResult write_task_bat(const std::string &command_line) {
  // A DOS batch file: the line ends in CR LF.
  std::string bytes = command_line + "\r\n";
  int fd = file_open("", TASK_BAT_NAME, OPEN_REWRITE);
  if (fd < 0) return TASK_BAT_NOT_CREATED;
  long length = static_cast<long>(bytes.size());
  bool written = file_write(fd, bytes.data(), length) == length;
  if (file_close(fd) != 0) written = false;
  if (written) return TASK_BAT_WRITTEN;
  // A half-written batch file would start worklark with the wrong options.
  file_delete("", TASK_BAT_NAME);
  return TASK_BAT_NOT_WRITTEN;
}
