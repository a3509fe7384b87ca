/*
 * Checks the platform clock in its virtual mode, where time is set and advanced by the test, and
 * briefly in its real mode against the system's time functions. The mode is global to the process,
 * so the fixture turns virtual time on before a test and off after it. Tests then set a date and
 * second of day, advance, and read the result back.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"

namespace {

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { clock_use_virtual(true); }
  void TearDown() override { clock_use_virtual(false); }
};

void expect_date(ClockDate d, int y, int m, int day) {
  EXPECT_EQ(+d.year, y);
  EXPECT_EQ(d.month, m);
  EXPECT_EQ(d.day, day);
}

TEST_F(VirtualClock, DelayAdvancesTimeMonotonicAndTicksAtOnce) {
  EXPECT_TRUE(clock_is_virtual());
  clock_set_virtual(2026, 3, 14, 10 * 3600);
  long long m0 = clock_monotonic_ms();
  uint32_t t0 = clock_ticks();
  clock_delay_ms(10000);
  EXPECT_EQ(clock_monotonic_ms() - m0, 10000);
  // 10 seconds at the PC timer's rate of about 18.2 ticks a second give 182 whole ticks.
  EXPECT_EQ(clock_ticks() - t0, 182u);
  EXPECT_EQ(clock_time_of_day(), 10 * 3600 + 10);
  clock_advance_ms(999);
  EXPECT_EQ(clock_time_of_day(), 10 * 3600 + 10);
  clock_advance_ms(1);
  EXPECT_EQ(clock_time_of_day(), 10 * 3600 + 11);
  // A negative delay must leave time alone: the total stays 10000 + 999 + 1 = 11000 ms.
  clock_delay_ms(-5);
  EXPECT_EQ(clock_monotonic_ms() - m0, 11000);

  // Setting the date does not move the monotonic clock.
  clock_set_virtual(2020, 1, 1, 0);
  EXPECT_EQ(clock_monotonic_ms() - m0, 11000);
}

TEST_F(VirtualClock, DayRollsOverPastMidnight) {
  struct Case {
    int y, m, d;
    long long advance_ms;
    int ey, em, ed;
    long tod;
  } cases[] = {
      {2026, 3, 14, 86400000LL, 2026, 3, 15, 86399},
      {2025, 12, 31, 1000, 2026, 1, 1, 0},
      {2028, 2, 28, 1000, 2028, 2, 29, 0},
      {2100, 2, 28, 1000, 2100, 3, 1, 0},
      {2000, 2, 28, 1000, 2000, 2, 29, 0},
      {2026, 4, 30, 3LL * 86400000, 2026, 5, 3, 86399},
  };
  for (const Case &c : cases) {
    // Each case starts one second before midnight, so 1000 ms lands on 0:00 of the next day, while
    // whole days keep 86399.
    clock_set_virtual(c.y, c.m, c.d, 86399);
    clock_delay_ms(static_cast<long>(c.advance_ms));
    expect_date(clock_today(), c.ey, c.em, c.ed);
    EXPECT_EQ(clock_time_of_day(), c.tod) << c.y << "-" << c.m << "-" << c.d;
  }
  // Out-of-range parts carry over.
  clock_set_virtual(2026, 13, 32, 90000);
  // Month 13 is January 2027, its day 32 is February 1, and 90000 s adds a day and 3600 s.
  expect_date(clock_today(), 2027, 2, 2);
  EXPECT_EQ(clock_time_of_day(), 3600);
}

TEST_F(VirtualClock, NowRendersAsTheVirtualLocalTime) {
  clock_set_virtual(2027, 7, 9, 13 * 3600 + 5 * 60 + 7);
  time_t t = static_cast<time_t>(clock_now());
  struct tm parts{};
  localtime_r(&t, &parts);
  EXPECT_EQ(parts.tm_year, 127);
  EXPECT_EQ(parts.tm_mon, 6);
  EXPECT_EQ(parts.tm_mday, 9);
  EXPECT_EQ(parts.tm_hour, 13);
  EXPECT_EQ(parts.tm_min, 5);
  EXPECT_EQ(parts.tm_sec, 7);
}

TEST(RealClock, FollowsTheSystemClocks) {
  clock_use_virtual(false);
  EXPECT_FALSE(clock_is_virtual());
  time_t t = time(nullptr);
  struct tm parts{};
  localtime_r(&t, &parts);
  ClockDate d = clock_today();
  EXPECT_EQ(+d.year, parts.tm_year + 1900);
  EXPECT_EQ(d.month, parts.tm_mon + 1);
  // The system time was read first, so a little may have passed since.
  EXPECT_LE(clock_now() - static_cast<long long>(t), 2);
  long tod = clock_time_of_day();
  EXPECT_TRUE(tod >= 0 && tod < 86400);
  long long m0 = clock_monotonic_ms();
  clock_delay_ms(20);
  EXPECT_GE(clock_monotonic_ms() - m0, 20);
}

}  // namespace
