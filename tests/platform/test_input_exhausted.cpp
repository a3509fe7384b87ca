// Whether any more keys can come: the memory console runs out, a terminal
// never does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

TEST(InputExhausted, TheMemoryConsoleRunsOutOnceQueuedKeysAndFedBytesAreRead) {
  ASSERT_EQ(console_open(CONSOLE_MEMORY, false), 0);
  keyboard_clear();
  EXPECT_EQ(keyboard_input_exhausted(), 1);
  keyboard_queue_key('a');
  keyboard_feed_bytes("\x1b[A");  // Up
  EXPECT_EQ(keyboard_input_exhausted(), 0);
  EXPECT_EQ(keyboard_read(), 'a');
  EXPECT_EQ(keyboard_input_exhausted(), 0);
  EXPECT_EQ(keyboard_read(), KEY_UP);
  EXPECT_EQ(keyboard_input_exhausted(), 1);
  console_close();
}

TEST(InputExhausted, ATerminalCanAlwaysSendMore) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  keyboard_clear();
  TerminalOptions options{"xterm", false, 1};
  ASSERT_EQ(terminal_open_fd(slave, options), 0);
  EXPECT_EQ(keyboard_input_exhausted(), 0);  // nothing typed yet, but it may be
  terminal_close();
  close(slave);
  close(master);
}
