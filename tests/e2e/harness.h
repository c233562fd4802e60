// The end-to-end harness: a private X server, the real game run as a child
// process, and the X calls a player's desktop would make on its window
// (finding it, reading its properties, typing, closing it, looking at it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of the headers that include this one

namespace e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;
using WindowId = unsigned long;  // an X window id

// The game executable this harness was built with, and the folder it sits in.
std::filesystem::path game_executable();
std::filesystem::path build_directory();
// What runs a game of this build: its emulator for a cross build (qemu and
// its options), nothing for a native one.
std::vector<std::string> game_launcher();

void sleep_for(Milliseconds duration);
// Splits text at its line ends ("\n", or "\r\n" as Windows programs write
// them); a last line without one still counts.
std::vector<std::string> split_lines(std::string_view text);
std::string read_file(const std::filesystem::path& path);

// A fresh directory under the system's temporary folder, removed with its
// contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// How a child process ended.
struct ExitStatus {
  bool signalled = false;
  int value = 0;  // the exit code, or the signal number when signalled

  [[nodiscard]] bool exited_with(int code) const { return !signalled && value == code; }
  bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct SpawnOptions {
  std::vector<std::string> arguments;        // the program first, looked up on PATH
  std::vector<std::string> environment;      // NAME=value, the whole environment
  std::filesystem::path working_directory;   // empty: this process's own
  std::filesystem::path stdout_file;         // empty: /dev/null
  std::filesystem::path stderr_file;         // empty: /dev/null
  std::vector<int> inherited_descriptors;    // open in the child under the same numbers
};

// A child process, killed and reaped on destruction if still running. It is
// also killed should this process die first.
class ChildProcess {
 public:
  explicit ChildProcess(const SpawnOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // The status once it has ended, or nothing when it is still running after `timeout`.
  std::optional<ExitStatus> wait_for_exit(Milliseconds timeout);
  // Asks it to end with SIGTERM, then kills it if it is still there after `grace`.
  void stop(Milliseconds grace);

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// A small environment for a child, like a fresh login's: PATH, and HOME, the
// session bus and the XDG folders of the session the tests run in
// (tests/session/run), any sanitizer settings, and DISPLAY only when one is
// given; with a display, it throws when there is no session bus. Nothing
// else of this process's environment (SDL_VIDEODRIVER, WAYLAND_DISPLAY, ...)
// leaks in.
std::vector<std::string> clean_environment(const std::optional<std::string>& display);

// What a program run to its end wrote, and how it ended.
struct ToolRun {
  ExitStatus status;
  std::string output;
  std::string errors;
};
std::ostream& operator<<(std::ostream& out, const ToolRun& run);

// Runs a tool (cmake, dpkg-deb, a validator, ...) to its end, in a folder of
// its own and a clean environment plus `extra_environment`; throws when it is still running
// after `timeout`.
ToolRun run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment = {},
                 Milliseconds timeout = 120s);

struct XvfbOptions {
  std::string screen = "1024x768x24";
  // A window manager (openbox) on the server, as on a desktop: Wine waits
  // seconds for one on a close when there is none.
  bool window_manager = false;
  Milliseconds start_timeout = 10s;
  // X resources (as "Xft.dpi: 192"), merged into the server's resource
  // manager with xrdb as a desktop's session does; none when empty.
  std::string resources{};
};

// A virtual X server of its own (Xvfb) on a free display number, ready for
// clients once constructed, with its window manager running when asked
// for; stopped on destruction.
class XvfbServer {
 public:
  explicit XvfbServer(const XvfbOptions& options = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  [[nodiscard]] const std::string& display() const { return display_; }  // e.g. ":93"

 private:
  void start_window_manager(Milliseconds timeout);

  TempDir logs_;
  std::optional<ChildProcess> process_;
  std::optional<ChildProcess> window_manager_;  // declared last: it ends before its server
  std::string display_;
};

// The real game, started in a chosen directory with its output in files.
// Like a desktop session it has a runtime directory (XDG_RUNTIME_DIR), a
// private empty one: no Wayland compositor is found there, and libwayland
// has nothing to complain of.
class GameProcess {
 public:
  struct Options {
    std::filesystem::path executable = game_executable();
    std::filesystem::path working_directory = build_directory();
    std::vector<std::string> environment{};  // NAME=value, added to the clean one
    bool runtime_directory = true;            // false: XDG_RUNTIME_DIR is left unset
    bool session_bus = true;                  // false: DBUS_SESSION_BUS_ADDRESS is left unset, as a bare session leaves it
    std::optional<std::string> display;       // nothing: DISPLAY is left unset
    std::vector<std::string> launcher = game_launcher();  // what runs the executable ("wine"); empty: it runs itself
  };

  explicit GameProcess(const Options& options);

  [[nodiscard]] pid_t pid() const { return process_->pid(); }
  std::optional<ExitStatus> wait_for_exit(Milliseconds timeout) { return process_->wait_for_exit(timeout); }
  void stop(Milliseconds grace) { process_->stop(grace); }
  [[nodiscard]] std::string standard_output() const { return read_file(output_.path() / "stdout"); }
  [[nodiscard]] std::string standard_error() const { return read_file(output_.path() / "stderr"); }
  [[nodiscard]] std::vector<std::string> output_lines() const { return split_lines(standard_output()); }
  [[nodiscard]] std::vector<std::string> error_lines() const { return split_lines(standard_error()); }

 private:
  TempDir output_;
  std::optional<ChildProcess> process_;  // declared last: it ends before its files go
};

// How the game ended, or that it still runs, and all it has written: for a
// failure message.
std::string describe(GameProcess& game);

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// An RGB picture, such as a grab of a window.
class Image {
 public:
  Image(int width, int height);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] Rgb at(int x, int y) const;
  void set(int x, int y, Rgb colour);
  // Writes a PNG file; throws if it cannot.
  void save_png(const std::filesystem::path& path) const;
  // Reads one; throws if it cannot.
  static Image load_png(const std::filesystem::path& path);
  bool operator==(const Image&) const = default;

 private:
  [[nodiscard]] std::size_t offset(int x, int y) const;

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, row by row
};

// Where, within `area`, the pixels that `wanted` picks lie.
struct PixelSpread {
  int count = 0;
  double mean_x = 0;
  Box bounds;  // empty when no pixel was picked
};
PixelSpread spread_of(const Image& image, Box area, const std::function<bool(Rgb)>& wanted);

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& size);

// The part of the picture within `area` that one at half its density cannot
// hold: how far each pixel is from the mean of its 2 x 2 block, on average
// over the channels. Art drawn at 1 x and stretched has little of it.
double fine_detail(const Image& image, Box area);
// The game's field has about 0.8 of it at 2 x with the 2 x art, about 0.5
// with the 1 x art stretched by linear filtering (and 0 by nearest): above
// this, it is drawn with the denser art.
inline constexpr double dense_field_detail = 0.66;

// A Wayland desktop: weston, on an Xvfb of its own through its X11 backend,
// its output `scale` times `size` in pixels, with a runtime directory of its
// own and no panel. Stopped on destruction.
class WestonServer {
 public:
  explicit WestonServer(int scale, Size size = {1000, 900}, Milliseconds start_timeout = 10s);
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  // For a client: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
  [[nodiscard]] std::vector<std::string> environment() const;
  // The X display weston shows its output on (a client there is no Wayland one).
  [[nodiscard]] const std::string& x_display() const { return x_.display(); }
  // The whole output, in its pixels, as weston-screenshooter takes it.
  Image screenshot();

  // The colour of the desktop behind every window.
  static constexpr Rgb background{0x10, 0x20, 0x30};

 private:
  XvfbServer x_;
  TempDir runtime_;
  std::optional<ChildProcess> process_;  // declared last: it ends before its folders go
};

// A wlroots desktop: sway, headless and drawing on the CPU, with one output
// of `size` pixels at `scale` (fractional where sway offers it), each
// window floating at its own size without borders, no X11 beside it and a
// runtime directory of its own. Stopped on destruction. Where sway will not
// run as this user (Debian 12's refuses root), it throws DesktopRefused.
class SwayServer {
 public:
  explicit SwayServer(double scale, Size size = {1500, 1500}, Milliseconds start_timeout = 10s);
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  // For a client: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
  [[nodiscard]] std::vector<std::string> environment() const;
  // The whole output, in its pixels, as grim takes it.
  Image screenshot();
  // Gives the output another scale, and centres the windows on it again,
  // as a window moved to a monitor of that scale is placed there.
  void set_scale(double scale);

 private:
  TempDir runtime_;
  std::string socket_;
  std::optional<ChildProcess> process_;  // declared last: it ends before its folders go
};

// A desktop that will not start for this user, and why.
class DesktopRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

// True when a grab shows a frame the game has drawn: its grey strip down the left.
bool shows_game_frame(const Image& image);
// Pictures taken by `take`, `pause` apart, until one `shows` what is waited
// for or `timeout` has passed: the first that shows it, or else the last one
// taken, with whether it shows it. A busy machine draws fewer frames in a
// given time: a test waits for what it looks for, never a fixed time.
struct Taken {
  Image picture;
  bool shows = false;
};
Taken take_until(const std::function<Image()>& take, const std::function<bool(const Image&)>& shows,
                 Milliseconds timeout, Milliseconds pause);
// Grabs the window until a grab `shows` what is waited for, and returns that
// grab; nothing when none does within `timeout`.
std::optional<Image> wait_for_grab(XClient& x, WindowId window, const std::function<bool(const Image&)>& shows,
                                   Milliseconds timeout);
// Grabs the window until it shows a drawn frame, and returns that grab;
// nothing when no frame comes within `timeout`.
std::optional<Image> wait_for_game_frame(XClient& x, WindowId window, Milliseconds timeout);

}  // namespace e2e
