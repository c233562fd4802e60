// Linux: an absolute sleep on the monotonic clock, so that the time spent
// getting into the sleep does not add to it, with the thread's timer slack
// (50 us by default) lowered to the least the kernel allows.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "system_sleep.h"

namespace system_sleep {

void prefer_punctual_wakeups() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void until(std::chrono::steady_clock::time_point moment) {
  // The steady clock of Linux's C++ libraries is CLOCK_MONOTONIC itself.
  const auto since_boot = std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch());
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(since_boot.count() / 1'000'000'000);
  deadline.tv_nsec = static_cast<long>(since_boot.count() % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace system_sleep
