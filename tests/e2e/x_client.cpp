#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "failure.h"
#include "pixel_statistics.h"
#include "xlib_calls.h"

namespace e2e {

namespace {

// Xlib reports errors through one process-wide handler; it records the
// first error here instead of exiting, and XClient turns it into an exception.
int last_x_error = 0;
int record_x_error(Display*, XErrorEvent* event) {
  if (last_x_error == 0) last_x_error = event->error_code;
  return 0;
}

// The windows below `window`, down to `depth` levels, parents first.
std::vector<Window> windows_below(Display* display, Window window, int depth) {
  std::vector<Window> found;
  Window root_back = 0;
  Window parent = 0;
  Window* raw_children = nullptr;
  unsigned int count = 0;
  if (depth == 0 || XQueryTree(display, window, &root_back, &parent, &raw_children, &count) == 0) return found;
  const std::unique_ptr<Window, XFreeDeleter> children(raw_children);
  for (unsigned int i = 0; i < count; ++i) {
    found.push_back(children.get()[i]);
    const auto deeper = windows_below(display, children.get()[i], depth - 1);
    found.insert(found.end(), deeper.begin(), deeper.end());
  }
  return found;
}

// Spreads the bits under `mask` over 0..255.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255UL / top);
}

// The selection that dbus-launch owns on an X display where it has started
// a session bus (dbus-launch-x11.c): named for the user and the machine.
std::optional<std::string> session_bus_selection() {
  std::string machine;
  for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    std::ifstream(file) >> machine;
    if (!machine.empty()) break;
  }
  const passwd* user = ::getpwuid(::geteuid());
  if (machine.empty() || user == nullptr) return std::nullopt;  // libdbus starts no bus there either
  return "_DBUS_SESSION_BUS_SELECTION_" + std::string(user->pw_name) + "_" + machine;
}

}  // namespace

XClient::XClient(const std::string& display, Milliseconds connect_timeout) {
  XSetErrorHandler(record_x_error);
  display_ = open_display_within(display, connect_timeout);
  if (display_ == nullptr) fail("cannot connect to the X server on " + display);
}

XClient::~XClient() { XCloseDisplay(display_); }

void XClient::sync_or_throw(const std::string& what) {
  XSync(display_, False);
  const int code = last_x_error;
  last_x_error = 0;
  if (code != 0) fail_with_x_error(what, code);
}

void XClient::fail_with_x_error(const std::string& what, int code) {
  std::array<char, 256> text{};
  XGetErrorText(display_, code, text.data(), static_cast<int>(text.size()));
  fail(what + ": X error " + text.data());
}

std::optional<WindowId> XClient::wait_for_window(const std::string& name, std::optional<pid_t> pid,
                                                 Milliseconds timeout) {
  const auto deadline = WaitClock::now() + timeout;
  const Window root = XDefaultRootWindow(display_);
  for (;;) {
    XSync(display_, False);
    last_x_error = 0;
    // A window manager's frame holds the client a level or two down.
    for (const Window candidate : windows_below(display_, root, 3)) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_, candidate, &attributes) == 0) continue;  // already gone
      if (attributes.map_state != IsViewable) continue;
      if (pid && cardinal_property(display_, candidate, "_NET_WM_PID") != static_cast<unsigned long>(*pid)) continue;
      char* raw_name = nullptr;
      const Status named = XFetchName(display_, candidate, &raw_name);
      const std::unique_ptr<char, XFreeDeleter> title(raw_name);
      if (name.empty() || (named != 0 && title && name == title.get())) {
        XSync(display_, False);
        last_x_error = 0;
        return candidate;
      }
    }
    XSync(display_, False);
    last_x_error = 0;  // windows that vanished while being looked at
    if (WaitClock::now() >= deadline) return std::nullopt;
    sleep_for(20ms);
  }
}

bool XClient::has_session_bus() {
  const auto selection = session_bus_selection();
  if (!selection) return false;
  const Window owner = XGetSelectionOwner(display_, XInternAtom(display_, selection->c_str(), False));
  sync_or_throw("reading the session bus's selection");
  return owner != None;
}

std::string XClient::name_of(WindowId window) {
  char* raw_name = nullptr;
  const Status found = XFetchName(display_, window, &raw_name);
  const std::unique_ptr<char, XFreeDeleter> title(raw_name);
  sync_or_throw("reading WM_NAME");
  return found != 0 && title ? std::string(title.get()) : std::string();
}

Size XClient::size_of(WindowId window) {
  XWindowAttributes attributes{};
  const Status got = XGetWindowAttributes(display_, window, &attributes);
  sync_or_throw("reading the window's attributes");
  if (got == 0) fail("XGetWindowAttributes failed");
  return {attributes.width, attributes.height};
}

SizeHints XClient::size_hints_of(WindowId window) {
  const std::unique_ptr<XSizeHints, XFreeDeleter> hints(XAllocSizeHints());
  if (!hints) fail("XAllocSizeHints: out of memory");
  long supplied = 0;
  const Status got = XGetWMNormalHints(display_, window, hints.get(), &supplied);
  sync_or_throw("reading WM_NORMAL_HINTS");
  SizeHints result;
  if (got == 0) return result;  // the window sets none
  if ((hints->flags & PMinSize) != 0) result.minimum = Size{hints->min_width, hints->min_height};
  if ((hints->flags & PMaxSize) != 0) result.maximum = Size{hints->max_width, hints->max_height};
  return result;
}

void XClient::focus(WindowId window) {
  XRaiseWindow(display_, window);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  sync_or_throw("focusing the window");
  sleep_for(300ms);
}

void XClient::send_key(const std::string& key, bool down) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(display_, &event_base, &error_base, &major, &minor) == 0) {
    fail("the X server has no XTEST extension");
  }
  const KeySym symbol = XStringToKeysym(key.c_str());
  if (symbol == NoSymbol) fail("no X key named " + key);
  const KeyCode code = XKeysymToKeycode(display_, symbol);
  if (code == 0) fail("the X server's keyboard has no key " + key);
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  sync_or_throw("sending key " + key);
}

void XClient::press(const std::string& key) { send_key(key, true); }
void XClient::release(const std::string& key) { send_key(key, false); }

void XClient::tap(const std::string& key, Milliseconds hold) {
  press(key);
  if (hold > 0ms) sleep_for(hold);
  release(key);
}

void XClient::request_close(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  sync_or_throw("sending WM_DELETE_WINDOW");
}

std::optional<Image> XClient::grab_if_shown(WindowId window) {
  XWindowAttributes attributes{};
  const Status got = XGetWindowAttributes(display_, window, &attributes);
  XImage* raw = got != 0 && attributes.map_state == IsViewable
                    ? XGetImage(display_, window, 0, 0, static_cast<unsigned int>(attributes.width),
                                static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap)
                    : nullptr;
  const auto destroy = [](XImage* image) { XDestroyImage(image); };
  const std::unique_ptr<XImage, decltype(destroy)> grabbed(raw, destroy);
  // A window destroyed or unmapped between the two requests fails the grab
  // with BadWindow, BadDrawable or BadMatch: it is no longer shown.
  XSync(display_, False);
  const int error = last_x_error;
  last_x_error = 0;
  const bool gone = got == 0 || attributes.map_state != IsViewable || error == BadWindow ||
                    error == BadDrawable || error == BadMatch;
  if (!grabbed && gone) return std::nullopt;
  if (error != 0) fail_with_x_error("grabbing the window", error);
  if (!grabbed) fail("XGetImage returned nothing");
  const Size size{attributes.width, attributes.height};
  Image image(size.width, size.height);
  // The usual layout of a 24-bit screen (32 bits a pixel, 0x00RRGGBB in the
  // server's byte order) is read straight from the data; any other through Xlib.
  const bool plain = grabbed->bits_per_pixel == 32 && grabbed->red_mask == 0xFF0000UL &&
                     grabbed->green_mask == 0xFF00UL && grabbed->blue_mask == 0xFFUL &&
                     grabbed->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  for (int y = 0; y < size.height; ++y) {
    const char* row = grabbed->data + static_cast<std::ptrdiff_t>(y) * grabbed->bytes_per_line;
    for (int x = 0; x < size.width; ++x) {
      std::uint32_t pixel = 0;
      if (plain) {
        std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
      } else {
        const unsigned long value = XGetPixel(grabbed.get(), x, y);
        pixel = std::uint32_t{channel(value, grabbed->red_mask)} << 16 |
                std::uint32_t{channel(value, grabbed->green_mask)} << 8 | channel(value, grabbed->blue_mask);
      }
      image.set(x, y, {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                       static_cast<std::uint8_t>(pixel)});
    }
  }
  return image;
}

Image XClient::grab(WindowId window) {
  auto image = grab_if_shown(window);
  if (!image) fail("grabbing the window: it is no longer shown");
  return std::move(*image);
}

std::optional<Image> wait_for_grab(XClient& x, WindowId window, const std::function<bool(const Image&)>& shows,
                                   Milliseconds timeout) {
  Taken grab = take_until([&] { return x.grab(window); }, shows, timeout, 30ms);
  if (!grab.shows) return std::nullopt;
  return std::move(grab.picture);
}

std::optional<Image> wait_for_game_frame(XClient& x, WindowId window, Milliseconds timeout) {
  return wait_for_grab(x, window, shows_game_frame, timeout);
}

}  // namespace e2e
