// A client of an X server that does to windows what a player's desktop
// would: finds them, reads their properties, types, closes them, and grabs
// what they show.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "image.h"
#include "waiting.h"

struct _XDisplay;  // Xlib's Display, kept out of the headers that include this one

namespace e2e {

using WindowId = unsigned long;  // an X window id

// The WM_NORMAL_HINTS of a window: the sizes a window manager may give it.
struct SizeHints {
  std::optional<Size> minimum;
  std::optional<Size> maximum;
};

// A client connection to an X server, with what a desktop does to windows.
// X errors (a window that vanished, say) become exceptions, never an exit.
class XClient {
 public:
  explicit XClient(const std::string& display, Milliseconds connect_timeout = 5s);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // A viewable top-level window of process `pid` titled `name` (any title
  // when empty), or nothing when none appears within `timeout`. Under a
  // window manager that is the client inside the manager's frame. With no
  // pid, of any process: for a program started through another (Wine's
  // start), whose windows are not of the process that was started.
  std::optional<WindowId> wait_for_window(const std::string& name, std::optional<pid_t> pid, Milliseconds timeout);
  // True when a session bus has been started on this display, as libdbus
  // does (through dbus-launch) for a program that finds none named.
  bool has_session_bus();
  std::string name_of(WindowId window);
  Size size_of(WindowId window);
  SizeHints size_hints_of(WindowId window);

  // Raises the window and gives it the keyboard, as a click on it would.
  // Waits a moment, as SDL takes its focus a little after X gives it.
  void focus(WindowId window);
  // Keys by their X names ("Right", "a"), pressed through the XTEST extension.
  void press(const std::string& key);
  void release(const std::string& key);
  void tap(const std::string& key, Milliseconds hold = 40ms);
  // What a window manager sends when the user clicks the close button.
  void request_close(WindowId window);
  Image grab(WindowId window);
  // The same, or nothing once the window has been destroyed or unmapped.
  std::optional<Image> grab_if_shown(WindowId window);

 private:
  [[noreturn]] void fail_with_x_error(const std::string& what, int code);
  void send_key(const std::string& key, bool down);
  void sync_or_throw(const std::string& what);

  _XDisplay* display_ = nullptr;
};

// Grabs the window until a grab `shows` what is waited for, and returns that
// grab; nothing when none does within `timeout`.
std::optional<Image> wait_for_grab(XClient& x, WindowId window, const std::function<bool(const Image&)>& shows,
                                   Milliseconds timeout);
// Grabs the window until it shows a drawn frame (shows_game_frame), and
// returns that grab; nothing when no frame comes within `timeout`.
std::optional<Image> wait_for_game_frame(XClient& x, WindowId window, Milliseconds timeout);

}  // namespace e2e
