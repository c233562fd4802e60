// The few Xlib calls that both the X client and the X server's start make:
// a connection opened within a time, and a window's 32-bit property. The
// harness's own files include it; tests see only XClient.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "waiting.h"

namespace e2e {

// A connection to the X server on `name`, tried again until `timeout`: null
// when none is taken by then.
Display* open_display_within(const std::string& name, Milliseconds timeout);

// What Xlib hands out for the caller to XFree.
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

// The value of a 32-bit property such as _NET_WM_PID (a CARDINAL).
std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name,
                                               Atom wanted = XA_CARDINAL);

}  // namespace e2e
