// The system's own sleep to a moment of the steady clock: one source file
// for each kind of system, chosen by the build.
#pragma once

#include <chrono>

namespace system_sleep {

// Asks the system to end this thread's sleeps as close to their moment as it
// can, rather than gathering wake-ups to save power.
void prefer_punctual_wakeups();

// Sleeps until `moment`; never returns before it.
void until(std::chrono::steady_clock::time_point moment);

}  // namespace system_sleep
