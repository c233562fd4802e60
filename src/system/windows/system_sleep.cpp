// Windows: a high-resolution waitable timer set to the deadline, where the
// system has one (Windows 10 from 1803 on); elsewhere the standard sleep,
// with the system's timer period at 1 ms while it lasts, as it would
// otherwise round a sleep up to the next tick of 15.6 ms.
#include <windows.h>
#include <mmsystem.h>

#include <thread>

#include "system_sleep.h"

namespace system_sleep {

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, newer than mingw-w64's headers.
constexpr DWORD high_resolution = 0x00000002;

// The one timer of the pacing thread, or none where the system makes none.
class HighResolutionTimer {
 public:
  HighResolutionTimer()
      : handle_(CreateWaitableTimerExW(nullptr, nullptr, high_resolution, TIMER_MODIFY_STATE | SYNCHRONIZE)) {}
  ~HighResolutionTimer() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  HighResolutionTimer(const HighResolutionTimer&) = delete;
  HighResolutionTimer& operator=(const HighResolutionTimer&) = delete;

  [[nodiscard]] bool exists() const { return handle_ != nullptr; }

  // Waits out `remaining`, counted in the timer's units of 100 ns, rounded up.
  void wait(std::chrono::steady_clock::duration remaining) const {
    const auto hundreds_of_ns = std::chrono::ceil<std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(remaining);
    LARGE_INTEGER due{};
    due.QuadPart = -hundreds_of_ns.count();  // negative: relative to now
    if (SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE) != 0) {
      WaitForSingleObject(handle_, INFINITE);
    }
  }

 private:
  HANDLE handle_;
};

// The standard sleep under a 1 ms timer period.
void sleep_at_one_millisecond_period(std::chrono::steady_clock::time_point moment) {
  timeBeginPeriod(1);
  std::this_thread::sleep_until(moment);
  timeEndPeriod(1);
}

}  // namespace

// The high-resolution timer is punctual already; the other way asks for the
// fine timer period around each sleep instead of for the game's whole life.
void prefer_punctual_wakeups() {}

void until(std::chrono::steady_clock::time_point moment) {
  static const HighResolutionTimer timer;
  // The timer counts on another clock than the steady one: a wait that ends
  // a hair early is followed by another.
  for (auto now = std::chrono::steady_clock::now(); now < moment; now = std::chrono::steady_clock::now()) {
    if (timer.exists()) {
      timer.wait(moment - now);
    } else {
      sleep_at_one_millisecond_period(moment);
    }
  }
}

}  // namespace system_sleep
