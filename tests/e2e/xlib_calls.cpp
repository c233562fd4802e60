#include "xlib_calls.h"

#include <cstring>
#include <memory>

namespace e2e {

Display* open_display_within(const std::string& name, Milliseconds timeout) {
  const auto deadline = WaitClock::now() + timeout;
  for (;;) {
    if (Display* opened = XOpenDisplay(name.c_str())) return opened;
    if (WaitClock::now() >= deadline) return nullptr;
    sleep_for(20ms);
  }
}

std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name, Atom wanted) {
  const Atom property = XInternAtom(display, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* raw = nullptr;
  const int got = XGetWindowProperty(display, window, property, 0, 1, False, wanted, &type, &format,
                                     &count, &after, &raw);
  const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  if (got != Success || type != wanted || format != 32 || count < 1) return std::nullopt;
  unsigned long value = 0;
  std::memcpy(&value, data.get(), sizeof value);  // format 32 arrives as longs
  return value;
}

}  // namespace e2e
