#include <windows.h>

#include "thread_cpu.h"

namespace {

// A FILETIME counts 100 ns.
double ms_of(const FILETIME& time) {
  const auto hundreds_of_ns = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(hundreds_of_ns) / 1e4;
}

}  // namespace

// Windows counts a thread's time in its timer's ticks (15.6 ms by default;
// under Wine, the kernel's 10 ms): a few seconds of frames make the figure.
double thread_cpu_ms() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user) == 0) return 0;
  return ms_of(kernel) + ms_of(user);
}
