// Help and the dialer in the real worklark (tmux): F1 on the menu shows the
// highlighted item's topic from the help file built beside the program, a
// link is followed and Alt+F1 goes back; Info / Product Information shows
// the program's own topic; F8 on the menu says it cannot dial there.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tmux_driver.h"

namespace {

const char FOLDER_TITLE[] = "Folder: INBASKET";
const char SELECT_TOPIC[] = "TASKS / SELECT - OPEN ANOTHER FOLDER";
const char FOLDERS_TOPIC[] = "A task folder is one file of tasks";
const char PRODUCT_TOPIC[] = "WORKLARK - THE DEPARTMENT TASK TRACKER";

class HelpEndToEnd : public TmuxTest {
 protected:
  TmuxSession *session = nullptr;
  void start_to_menu() {
    session = &start_past_title();
    ASSERT_TRUE(tmux_wait_for(*session, "Are You Normally Open On Weekends")) << tmux_capture(*session);
    tmux_type(*session, "n");
    ASSERT_TRUE(tmux_wait_for(*session, FOLDER_TITLE)) << tmux_capture(*session);
  }
};

TEST_F(HelpEndToEnd, F1LinksBackAndProductInformation) {
  ASSERT_NO_FATAL_FAILURE(start_to_menu());
  tmux_keys(*session, {"F1"});
  ASSERT_TRUE(tmux_wait_for(*session, SELECT_TOPIC)) << tmux_capture(*session);
  EXPECT_NE(tmux_capture(*session).find("Exit LINK-GUIDE"), std::string::npos);
  // Enter follows the first link of the page: the folders topic.
  tmux_keys(*session, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(*session, FOLDERS_TOPIC)) << tmux_capture(*session);
  tmux_keys(*session, {"M-F1"});
  ASSERT_TRUE(tmux_wait_for(*session, SELECT_TOPIC)) << tmux_capture(*session);
  tmux_keys(*session, {"Escape"});
  ASSERT_TRUE(tmux_wait_gone(*session, SELECT_TOPIC)) << tmux_capture(*session);
  EXPECT_TRUE(tmux_wait_for(*session, "<Enter> Select, <F1> Help")) << "the menu's key line is back";

  tmux_keys(*session, {"M-i"});
  ASSERT_TRUE(tmux_wait_for(*session, "Product Information")) << tmux_capture(*session);
  tmux_keys(*session, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(*session, PRODUCT_TOPIC)) << tmux_capture(*session);
  EXPECT_NE(tmux_capture(*session).find("WORKLARK Information"), std::string::npos);
  tmux_keys(*session, {"Escape"});
  ASSERT_TRUE(tmux_wait_gone(*session, PRODUCT_TOPIC)) << tmux_capture(*session);

  tmux_keys(*session, {"F8"});
  ASSERT_TRUE(tmux_wait_for(*session, "Cannot Dial Here")) << tmux_capture(*session);
  tmux_type(*session, " ");
  ASSERT_TRUE(tmux_wait_gone(*session, "Cannot Dial Here")) << tmux_capture(*session);

  tmux_keys(*session, {"Escape", "M-q"});
  ASSERT_TRUE(tmux_wait_for(*session, "Return to Operating System")) << tmux_capture(*session);
  tmux_keys(*session, {"Enter"});
  EXPECT_TRUE(tmux_wait_for(*session, "[exit 0]")) << tmux_capture(*session);
}

}  // namespace
