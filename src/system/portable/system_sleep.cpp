// Any other system: the standard library's sleep.
#include <thread>

#include "system_sleep.h"

namespace system_sleep {

void prefer_punctual_wakeups() {}

void until(std::chrono::steady_clock::time_point moment) { std::this_thread::sleep_until(moment); }

}  // namespace system_sleep
