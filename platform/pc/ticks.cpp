#include "platform/pc/ticks.h"

#include <ctime>

uint32_t pc_ticks_at(uint32_t seconds, uint32_t microseconds) {
  const uint64_t micros = uint64_t{seconds} * 1000000 + microseconds;
  // 86400 seconds of 1193182/65536 ticks make exactly ticks_per_day (and a fraction).
  return static_cast<uint32_t>(micros * 1193182 / (uint64_t{65536} * 1000000) % ticks_per_day);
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
