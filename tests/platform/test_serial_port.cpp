// The serial ports on a pseudo-terminal: line settings, bytes sent as
// they are, refusals, and the send time-out of a port that takes nothing.
#include <gtest/gtest.h>
#include <termios.h>

#include "platform/serial_port.h"
#include "pty_pair.h"

namespace {

class SerialPortTest : public ::testing::Test {
 protected:
  PtyPair pty;
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    serial_set_device(1, pty.slave.c_str());
  }
  void TearDown() override {
    serial_close(1);
    serial_set_device(1, nullptr);
  }
};

TEST_F(SerialPortTest, SetsUpTheLineAndSendsBytesAsTheyAre) {
  ASSERT_EQ(serial_init(1), 0);
  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&t), (speed_t)B2400);
  EXPECT_EQ(t.c_cflag & CSIZE, (tcflag_t)CS8);
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);  // a carriage return is not turned into anything else
  for (unsigned char c : std::string("ATDT555\r\n\x80"))
    EXPECT_EQ(serial_send(1, c), 0);
  EXPECT_EQ(pty.received(), "ATDT555\r\n\x80");
}

TEST_F(SerialPortTest, ClosedMissingOrUnknownPortsRefuse) {
  EXPECT_EQ(serial_send(1, 'A'), -1);  // not set up
  EXPECT_EQ(serial_send(4, 'A'), -1);
  EXPECT_EQ(serial_send(-1, 'A'), -1);
  EXPECT_EQ(serial_init(7), -1);
  serial_set_device(2, "/nonexistent/ttyS2");
  EXPECT_EQ(serial_init(2), -1);
  EXPECT_EQ(serial_send(2, 'A'), -1);
  serial_set_device(2, nullptr);
  ASSERT_EQ(serial_init(1), 0);
  serial_close(1);
  EXPECT_EQ(serial_send(1, 'A'), -1);
}

// Nobody reads the other side: once its buffer is full a send gives up
// after the time-out instead of waiting for ever.
TEST_F(SerialPortTest, AFullPortTimesOut) {
  ASSERT_EQ(serial_init(1), 0);
  int sent = 0;
  while (serial_send(1, 'x') == 0 && sent < (1 << 22)) ++sent;
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 1 << 22);
  EXPECT_EQ(serial_send(1, 'y'), -1);
}

}  // namespace
