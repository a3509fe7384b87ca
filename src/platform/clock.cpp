// Date, time of day, timer ticks and delays, from the system clocks or from a
// virtual clock that tests set and advance.
#include "platform/clock.h"

#include <ctime>
#include <poll.h>

#include "platform/signals.h"

namespace {

bool use_virtual = false;
// Virtual clock: a local date as days since 1 January 1970, the milliseconds
// since its midnight (always 0..MS_PER_DAY-1), and a monotonic count that
// only moves forward. It starts at 1 January 2026, midnight, until set.
const long long MS_PER_DAY = 86400000LL;
long long virtual_days = 20454;
long long virtual_ms_of_day = 0;
long long virtual_monotonic_ms = 0;

long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

ClockDate civil_from_days(long long z) {
  z += 719468;
  long long era = floor_div(z, 146097);
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  long long y = yoe + era * 400 + (m <= 2);
  return ClockDate{static_cast<int>(y), m, d};
}

struct tm local_now() {
  time_t t = time(nullptr);
  struct tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

// Moves the virtual clock forward, rolling the date over at midnight.
void advance_virtual(long long ms) {
  if (ms <= 0) return;
  virtual_monotonic_ms += ms;
  long long total = virtual_ms_of_day + ms;
  virtual_days += total / MS_PER_DAY;
  virtual_ms_of_day = total % MS_PER_DAY;
}

}  // namespace

long long days_from_civil(long long y, int m, int d) {
  y -= m <= 2;
  long long era = floor_div(y, 400);
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

ClockDate clock_today() {
  if (use_virtual) return civil_from_days(virtual_days);
  struct tm t = local_now();
  return ClockDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

long clock_time_of_day() {
  if (use_virtual) return static_cast<long>(virtual_ms_of_day / 1000);
  struct tm t = local_now();
  return t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
}

// Seconds since the epoch whose local-time rendering (localtime, ctime) is
// today's date and time; on the virtual clock the virtual date and time.
long long clock_now() {
  if (!use_virtual) return static_cast<long long>(time(nullptr));
  ClockDate d = civil_from_days(virtual_days);
  long secs = static_cast<long>(virtual_ms_of_day / 1000);
  struct tm parts{};
  parts.tm_year = d.year - 1900;
  parts.tm_mon = d.month - 1;
  parts.tm_mday = d.day;
  parts.tm_hour = static_cast<int>(secs / 3600);
  parts.tm_min = static_cast<int>(secs / 60 % 60);
  parts.tm_sec = static_cast<int>(secs % 60);
  parts.tm_isdst = -1;
  return static_cast<long long>(mktime(&parts));
}

long long clock_monotonic_ms() {
  if (use_virtual) return virtual_monotonic_ms;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// 18.2 ticks a second, as the PC timer counted.
uint32_t clock_ticks() { return static_cast<uint32_t>(clock_monotonic_ms() * 182 / 10000); }

void (*virtual_delay_observer)(long ms) = nullptr;

void clock_delay_ms(long ms) {
  if (ms <= 0) return;
  if (use_virtual) {
    if (virtual_delay_observer) virtual_delay_observer(ms);
    advance_virtual(ms);
    return;
  }
  // Waits on the signal self-pipe rather than sleeping, so that a stop
  // signal ends the delay at once; other signals only wake it to go on
  // waiting (their flags stay set for whoever reads them).
  long long deadline = clock_monotonic_ms() + ms;
  for (;;) {
    if (stop_signal_received()) return;
    long long left = deadline - clock_monotonic_ms();
    if (left <= 0) return;
    pollfd wake{signals_wake_fd(), POLLIN, 0};
    int watched = wake.fd >= 0 ? 1 : 0;
    if (poll(&wake, static_cast<nfds_t>(watched), static_cast<int>(left)) > 0) signals_drain_wake();
  }
}

void clock_use_virtual(bool on) { use_virtual = on; }

// Out-of-range parts are carried over (day 32 of January is 1 February,
// 90000 seconds is 01:00 of the next day).
void clock_set_virtual(int year, int month, int day, long seconds_of_day) {
  long long m0 = static_cast<long long>(month) - 1;
  long long y = year + floor_div(m0, 12);
  int m = static_cast<int>(m0 - floor_div(m0, 12) * 12) + 1;
  long long ms = static_cast<long long>(seconds_of_day) * 1000;
  virtual_days = days_from_civil(y, m, 1) + (day - 1) + floor_div(ms, MS_PER_DAY);
  virtual_ms_of_day = ms - floor_div(ms, MS_PER_DAY) * MS_PER_DAY;
}

void clock_advance_ms(long ms) { advance_virtual(ms); }

bool clock_is_virtual() { return use_virtual; }
