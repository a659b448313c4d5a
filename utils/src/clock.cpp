/*
 * Reads the wall clock in milliseconds, which can jump when the system time is set.
 */
#include "zev/clock.h"

#include <sys/time.h>

long long GetMS() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return now.tv_sec * 1000LL + now.tv_usec / 1000;
}
