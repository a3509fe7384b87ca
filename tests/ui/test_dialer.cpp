// The dialer on a pseudo-terminal standing in for the modem on COM2: the
// bytes of each dial, the hang-up, and what F8 shows where it cannot dial.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "pty_pair.h"
#include "ui/dialer.h"
#include "ui/mouse_zones.h"
#include "ui/screen_shot.h"
#include "ui/ui_fixture.h"

namespace {

// The configuration's fields: 10 characters, blank-padded.
struct ModemStrings {
  char primary[11] = "ATDT      ";
  char secondary[11] = "          ";
  char hangup[11] = "ATH       ";
};

std::vector<ScreenShot> shots;
// Takes the shot and queues the key the caller reads once the alert is gone.
void capture_zone(void *, const char *, int, int, int) {
  shots.push_back(take_screen_shot(nullptr));
  keyboard_queue_key('k');
}

class DialerTest : public ::testing::Test {
 protected:
  PtyPair pty;
  ModemStrings strings;
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    serial_set_device(1, pty.slave.c_str());
    shots.clear();
  }
  void TearDown() override {
    dialer_shutdown();
    serial_set_device(1, nullptr);
  }
  void init(char port) { dialer_init(port, strings.primary, strings.secondary, strings.hangup); }
};

TEST_F(DialerTest, DialByteStreams) {
  struct Case {
    const char *what;
    int prefix_first;
    const char *secondary;
    const char *text;
    const char *sent;
  };
  const Case cases[] = {
      {"phone field: brackets, blanks and hyphen skipped", 1, "          ", "(555) 123-4567      ",
       "ATDT5551234567;\r"},
      {"description without #", 0, "          ", "Order new toner for the copier", ";\r"},
      {"only the digits between the two #", 0, "          ", "Call #555-1234# ext 99 after 3", "ATDT5551234;\r"},
      {"blank secondary prefix at ^ sends nothing", 0, "          ", "#9^555#", "ATDT9555;\r"},
      {"secondary prefix and the comma pause", 0, "ATX3      ", "#9,^555#", "ATDT9,ATX3555;\r"},
      {"digits before the first # are not dialled", 0, "          ", "Room 12 #34#", "ATDT34;\r"},
  };
  init('2');
  for (const Case &c : cases) {
    memcpy(strings.secondary, c.secondary, 11);
    EXPECT_EQ(dial_number(c.text, c.prefix_first), 1) << c.what;
    EXPECT_EQ(pty.received(), c.sent) << c.what;
  }
  hang_up();
  EXPECT_EQ(pty.received(), "ATH\r");
}

TEST_F(DialerTest, StringsAreReadInPlaceAtEachDial) {
  init('2');
  memcpy(strings.primary, "ATDP      ", 11);  // changed in the Setup menu after start-up
  EXPECT_EQ(dial_number("#1#", 0), 1);
  EXPECT_EQ(pty.received(), "ATDP1;\r");
}

TEST_F(DialerTest, OffPortsDialNothing) {
  for (char port : {'0', '5', 'x', '\0'}) {
    init(port);
    EXPECT_EQ(dialer_port(), DIALER_OFF) << port;
    EXPECT_EQ(dial_number("#123#", 0), 0) << port;
  }
  init('1');
  EXPECT_EQ(dialer_port(), 0);
  EXPECT_EQ(pty.received(), "");
}

class DialerScreenTest : public DialerTest {
 protected:
  void SetUp() override {
    DialerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(start_memory_screen(true));
    clock_frozen = 1;
  }
  void TearDown() override {
    stop_memory_screen();
    DialerTest::TearDown();
  }
  // F8: its alert is captured and closed by a click, then read_key returns
  // the key the capture queued.
  void press_f8() {
    add_key_help_zone(80, 1, 80, 1, capture_zone, "", 0);
    keyboard_queue_key(KEY_F8);
    clock_advance_ms(400);
    mouse_feed_click(80, 1, 0);
    EXPECT_EQ(read_key(), 'k');
    clear_key_help_zones();
  }
};

TEST_F(DialerScreenTest, F8WhereThereIsNoNumberOrNoPort) {
  init('5');  // -P5 names no port
  press_f8();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("Cannot Dial Here"));
  shots.clear();
  DialSource phone{"(555) 123-4567", 1};
  DialScope dialing(&phone);
  press_f8();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(shots[0].shows("-p Command Line Option Required to Init Dialer"));
}

// F8, then a blank that ends the dialer's "Any Key to Continue" message;
// read_key then returns the next key.
void f8_then_any_key() {
  keyboard_queue_key(KEY_F8);
  keyboard_queue_key(' ');
  keyboard_queue_key('k');
  EXPECT_EQ(read_key(), 'k');
}

TEST_F(DialerScreenTest, F8DialsWaitsForAKeyThenHangsUp) {
  init('2');
  DialSource source{"Broken printer", 0};
  DialScope dialing(&source);
  f8_then_any_key();
  EXPECT_EQ(pty.received(), ";\rATH\r");
  EXPECT_EQ(top_window, nullptr);
}

// A screen opened over another dials its own source, with its own prefix
// rule, and the one below counts again once it is left; after both, nothing.
TEST_F(DialerScreenTest, F8DialsTheInnermostScreensSource) {
  init('2');
  DialSource task{"Call #111# now", 0};
  {
    DialScope outer(&task);
    {
      DialSource person{"222-3", 1};
      DialScope inner(&person);
      EXPECT_EQ(dial_source(), &person);
      f8_then_any_key();
      EXPECT_EQ(pty.received(), "ATDT2223;\rATH\r");
    }
    f8_then_any_key();
    EXPECT_EQ(pty.received(), "ATDT111;\rATH\r");
  }
  EXPECT_EQ(dial_source(), nullptr);
}

TEST_F(DialerScreenTest, AFailedDialSendsNoHangUp) {
  serial_set_device(1, "/nonexistent/ttyS1");
  init('2');
  DialSource source{"#555#", 0};
  DialScope dialing(&source);
  f8_then_any_key();
  EXPECT_EQ(dial_number("#555#", 0), 0);
  EXPECT_EQ(pty.received(), "");
}

TEST_F(DialerScreenTest, F8InsideTheHelpIsIgnored) {
  init('2');
  DialSource source{"#555#", 0};
  DialScope dialing(&source);
  in_help = 1;
  keyboard_queue_key(KEY_F8);
  keyboard_queue_key('k');
  EXPECT_EQ(read_key(), 'k');
  in_help = 0;
  EXPECT_EQ(pty.received(), "");
}

}  // namespace
