// Date, time of day, timer ticks and delays. Tests switch to a virtual clock:
// delays return at once and advance it; date and time are set by the test.
#pragma once
#include <cstdint>

struct ClockDate {
  int year;   // full year, e.g. 2026
  int month;  // 1..12
  int day;    // 1..31
};

// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12).
long long days_from_civil(long long year, int month, int day);
// Today's local date.
ClockDate clock_today();
// Seconds since local midnight.
long clock_time_of_day();
// Local time as seconds since the epoch (for ctime-style formatting).
long long clock_now();
// Milliseconds of a monotonic clock.
long long clock_monotonic_ms();
// Timer ticks at 18.2 per second since start (monotonic).
uint32_t clock_ticks();
// Sleeps (or advances the virtual clock); a stop signal (SIGHUP, SIGTERM,
// SIGQUIT) ends the sleep at once.
void clock_delay_ms(long ms);

// Virtual clock for tests.
void clock_use_virtual(bool on);
void clock_set_virtual(int year, int month, int day, long seconds_of_day);
void clock_advance_ms(long ms);
bool clock_is_virtual();
// Tests: called at the start of every delay on the virtual clock (so a test
// can look at a timed message while it is shown); null by default.
extern void (*virtual_delay_observer)(long ms);
