// The full screen imports a long export file while worklark-check and the
// line-mode shell come at the same folder again and again: each is told the
// folder is in use until the import is done, and the full screen goes on
// (a reader met at the wrong moment once ended it with "Cannot Reopen
// Folder").
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

class ConcurrentEndToEnd : public TmuxTest {
 protected:
  // An export file of `count` copy entries without memos: the kind word, then
  // a task record with blank text fields, tagged.
  void write_export(const std::string &name, int count) {
    static const int TEXT_ENDS[] = {13, 15, 22, 30, 32, 45, 62, 112, 120, 128, 135, 142, 149};
    unsigned char entry[2 + 183];
    memset(entry, 0, sizeof entry);
    unsigned char *task = entry + 2;
    memset(task + 1, ' ', 150);
    for (int end : TEXT_ENDS) task[end] = '\0';
    task[0] = 0x02;
    memcpy(task + 63, "imported", 8);
    std::vector<unsigned char> bytes;
    for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), entry, entry + sizeof entry);
    write_file_bytes(dir + "/" + name, bytes);
  }
};

TEST_F(ConcurrentEndToEnd, OtherProgramsAreRefusedWhileTheFullScreenImports) {
  TmuxSession &s = start_past_title();
  ASSERT_TRUE(tmux_wait_for(s, "Are You Normally Open On Weekends")) << tmux_capture(s);
  tmux_type(s, "n");
  ASSERT_TRUE(tmux_wait_for(s, "Folder: INBASKET")) << tmux_capture(s);
  const int tasks = 30000;
  write_export("BIG.EXP", tasks);

  tmux_keys(s, {"M-t"});
  ASSERT_TRUE(tmux_wait_for(s, "Import")) << tmux_capture(s);
  tmux_type(s, "i");
  ASSERT_TRUE(tmux_wait_for(s, "Pick Folder to Import")) << tmux_capture(s);
  ASSERT_TRUE(tmux_wait_for(s, "BIG")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});

  std::string check = shell_quote(built_program("worklark-check")) + " -D " + shell_quote(dir) + " 2>&1";
  std::string shell = "printf 'folder inbasket\\n' | " + shell_quote(built_program("worklark")) + " -D" +
                      shell_quote(dir) + " -U 2>&1";
  // The full screen holds its folder all the time; what matters is that
  // nobody gets in while the import works on it, the moment it used to let
  // go of it.
  int runs = 0, let_in = 0;
  ASSERT_TRUE(tmux_wait_for(s, "IMPORTING")) << tmux_capture(s);
  while (runs < 2000 && tmux_capture(s).find("IMPORTING") != std::string::npos) {
    ++runs;
    std::string out;
    run_command(check, &out);
    if (out.find("INBASKET.TSK: in use") == std::string::npos) ++let_in;
    run_command(shell, &out);
    if (out.find("Is In Use") == std::string::npos) ++let_in;
  }
  EXPECT_GT(runs, 0) << "no program came while the import ran";
  EXPECT_EQ(let_in, 0) << "of " << runs << " runs";
  ASSERT_TRUE(tmux_wait_gone(s, "IMPORTING", 60000)) << tmux_capture(s);
  EXPECT_EQ(tmux_capture(s).find("Cannot Reopen"), std::string::npos) << tmux_capture(s);

  tmux_keys(s, {"M-q"});
  ASSERT_TRUE(tmux_wait_for(s, "Return to Operating System")) << tmux_capture(s);
  tmux_keys(s, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(s, "[exit 0]")) << tmux_capture(s);
  std::string output;
  EXPECT_EQ(run_command(check, &output), 0) << output;
  EXPECT_NE(output.find("INBASKET.TSK: ok, " + std::to_string(tasks) + " tasks"), std::string::npos) << output;
}

}  // namespace
