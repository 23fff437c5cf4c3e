#include "platform/pc/ticks.h"

#include <ctime>

uint32_t pc_ticks_at(uint32_t seconds, uint32_t microseconds) {
  const uint64_t micros = uint64_t{seconds} * 1000000 + microseconds;
  // The BIOS's day of 0x1800B0 ticks is about 2 ticks shorter than 86400 s at 1193182/65536 Hz;
  // spreading the day's ticks evenly over the day (1.3 ppm slower) keeps the count rising
  // steadily up to midnight instead of wrapping twice in its last tenth of a second.
  return static_cast<uint32_t>(micros * ticks_per_day / (uint64_t{86400} * 1000000) %
                               ticks_per_day);
}

uint32_t pc_ticks() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // The wall clock's time of day, as DOS keeps it: a day with a clock change still starts at 0.
  const uint32_t seconds =
      static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return pc_ticks_at(seconds, static_cast<uint32_t>(now.tv_nsec / 1000));
}
