#include "harness.h"

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }
[[noreturn]] void fail_errno(const std::string& what) { fail(what + ": " + std::strerror(errno)); }

// A file descriptor, closed on destruction.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A pipe whose ends both close on exec: a child only gets what it is handed.
struct Pipe {
  Pipe() : Pipe(open_ends()) {}

  Descriptor read_end;
  Descriptor write_end;

 private:
  explicit Pipe(std::array<int, 2> ends) : read_end(ends[0]), write_end(ends[1]) {}
  static std::array<int, 2> open_ends() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) fail_errno("pipe2");
    return ends;
  }
};

// NUL-terminated pointer arrays for exec, built before the fork.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// What a child that could not start sends back before it exits.
struct StartFailure {
  int stage = 0;
  int error = 0;
};
constexpr std::array<const char*, 5> start_stages{"kill-with-parent", "redirect standard streams",
                                                  "keep descriptors", "change directory", "exec"};

// From here to the exec the forked child runs: only async-signal-safe calls.
bool redirect(int target, const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool moved = ::dup2(fd, target) == target;  // the copy does not close on exec
  ::close(fd);
  return moved;
}

[[noreturn]] void report_and_exit(int report_fd, int stage) {
  const StartFailure failure{stage, errno};
  [[maybe_unused]] const auto written = ::write(report_fd, &failure, sizeof failure);
  ::_exit(127);
}

[[noreturn]] void become_child(const SpawnOptions& options, char* const* argv, char* const* envp,
                               int report_fd, pid_t parent) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) report_and_exit(report_fd, 0);
  const char* const out = options.stdout_file.empty() ? "/dev/null" : options.stdout_file.c_str();
  const char* const err = options.stderr_file.empty() ? "/dev/null" : options.stderr_file.c_str();
  if (!redirect(STDIN_FILENO, "/dev/null", O_RDONLY) ||
      !redirect(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC) ||
      !redirect(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC)) {
    report_and_exit(report_fd, 1);
  }
  for (const int fd : options.inherited_descriptors) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0) report_and_exit(report_fd, 2);
  }
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
    report_and_exit(report_fd, 3);
  }
  ::execvpe(argv[0], argv, envp);
  report_and_exit(report_fd, 4);
}

ExitStatus status_from(int raw) {
  if (WIFSIGNALED(raw)) return {true, WTERMSIG(raw)};
  return {false, WEXITSTATUS(raw)};
}

// Reads the number Xvfb writes on its -displayfd descriptor once it is ready.
std::optional<std::string> read_display_number(int fd, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string number;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c = 0;
    const auto got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the server closed it: it has exited
    if (c == '\n') return number.empty() ? std::nullopt : std::optional(number);
    number.push_back(c);
  }
  return std::nullopt;
}

// Xlib reports errors through one process-wide handler; it records the
// first error here instead of exiting, and XClient turns it into an exception.
int last_x_error = 0;
int record_x_error(Display*, XErrorEvent* event) {
  if (last_x_error == 0) last_x_error = event->error_code;
  return 0;
}

Display* open_display_within(const std::string& name, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (Display* opened = XOpenDisplay(name.c_str())) return opened;
    if (Clock::now() >= deadline) return nullptr;
    sleep_for(20ms);
  }
}

struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

// The value of a 32-bit property such as _NET_WM_PID (a CARDINAL).
std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name,
                                               Atom wanted = XA_CARDINAL) {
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

// In a sanitizer build, the game checks for leaks at exit against the
// project's suppressions (any LSAN_OPTIONS of this process's come after them
// and win), and Mesa's software driver is preloaded: see tests/e2e/CMakeLists.txt.
void add_sanitizer_settings([[maybe_unused]] std::vector<std::string>& environment) {
#ifdef MOWLARK_CHILD_LSAN_OPTIONS
  std::string options = "LSAN_OPTIONS=" MOWLARK_CHILD_LSAN_OPTIONS;
  const auto inherited = std::ranges::find_if(environment, [](const std::string& entry) {
    return entry.starts_with("LSAN_OPTIONS=");
  });
  if (inherited != environment.end()) {
    options += ":" + inherited->substr(std::string_view("LSAN_OPTIONS=").size());
    environment.erase(inherited);
  }
  environment.push_back(options);
#endif
#ifdef MOWLARK_CHILD_PRELOAD
  environment.emplace_back("LD_PRELOAD=" MOWLARK_CHILD_PRELOAD);
#endif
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

std::filesystem::path game_executable() { return MOWLARK_GAME_EXECUTABLE; }
std::filesystem::path build_directory() { return game_executable().parent_path(); }
std::vector<std::string> game_launcher() { return {MOWLARK_GAME_LAUNCHER}; }

void sleep_for(Milliseconds duration) { std::this_thread::sleep_for(duration); }

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mowlark-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fail_errno("mkdtemp " + pattern);
  // The name a process started inside it would read back from getcwd.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signalled) return out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
  return out << "exit status " << status.value;
}

ChildProcess::ChildProcess(const SpawnOptions& options) {
  if (options.arguments.empty()) fail("ChildProcess: no program given");
  std::vector<std::string> arguments = options.arguments;
  std::vector<std::string> environment = options.environment;
  const std::vector<char*> argv = c_strings(arguments);
  const std::vector<char*> envp = c_strings(environment);
  Pipe report;
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) fail_errno("fork");
  if (pid_ == 0) become_child(options, argv.data(), envp.data(), report.write_end.get(), parent);

  report.write_end.reset();
  StartFailure failure;
  ssize_t got = 0;
  do {
    got = ::read(report.read_end.get(), &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    wait_for_exit(5s);
    pid_ = -1;
    const auto stage = static_cast<std::size_t>(failure.stage);
    fail("cannot start " + options.arguments.front() + ": " +
         (stage < start_stages.size() ? start_stages[stage] : "?") + ": " + std::strerror(failure.error));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
}

std::optional<ExitStatus> ChildProcess::wait_for_exit(Milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = status_from(raw);
      return status_;
    }
    if (done < 0 && errno != EINTR) fail_errno("waitpid");
    if (Clock::now() >= deadline) return std::nullopt;
    sleep_for(5ms);
  }
}

void ChildProcess::stop(Milliseconds grace) {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGTERM);
  if (wait_for_exit(grace)) return;
  ::kill(pid_, SIGKILL);
  wait_for_exit(10s);
}

std::vector<std::string> clean_environment(const std::optional<std::string>& display) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // With a display and no bus named, libdbus starts a bus of its own on that
  // display, which outlives the test, and what the game then does is the
  // machine's desktop packages' to say.
  if (display && bus == nullptr) fail("no session bus: run the tests in a session of their own (tests/session/run)");
  std::vector<std::string> environment;
  for (const char* name : {"PATH", "HOME", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                           "XDG_DATA_HOME", "XDG_STATE_HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  if (display) environment.push_back("DISPLAY=" + *display);
  return environment;
}

std::ostream& operator<<(std::ostream& out, const ToolRun& run) {
  return out << run.status << "\n--- its stdout ---\n" << run.output << "--- its stderr ---\n" << run.errors;
}

ToolRun run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
                 Milliseconds timeout) {
  const TempDir output;
  auto environment = clean_environment(std::nullopt);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  ChildProcess tool(SpawnOptions{
      .arguments = arguments,
      .environment = std::move(environment),
      .working_directory = output.path(),
      .stdout_file = output.path() / "stdout",
      .stderr_file = output.path() / "stderr",
      .inherited_descriptors = {},
  });
  const auto status = tool.wait_for_exit(timeout);
  if (!status) fail(arguments.front() + " still running after " + std::to_string(timeout.count()) + " ms");
  return {*status, read_file(output.path() / "stdout"), read_file(output.path() / "stderr")};
}

XvfbServer::XvfbServer(const XvfbOptions& options) {
  const Milliseconds start_timeout = options.start_timeout;
  Pipe ready;
  const int ready_fd = ready.write_end.get();
  const auto log = logs_.path() / "xvfb.log";
  process_.emplace(SpawnOptions{
      .arguments = {"Xvfb", "-displayfd", std::to_string(ready_fd), "-screen", "0", options.screen, "-nolisten",
                    "tcp", "-noreset"},
      .environment = clean_environment(std::nullopt),
      .working_directory = logs_.path(),
      .stdout_file = {},
      .stderr_file = log,
      .inherited_descriptors = {ready_fd},
  });
  ready.write_end.reset();  // now only the server holds it: end of file means it died

  const auto number = read_display_number(ready.read_end.get(), start_timeout);
  if (!number) {
    process_->stop(2s);
    fail("Xvfb reported no display within " + std::to_string(start_timeout.count()) + " ms: " + read_file(log));
  }
  display_ = ":" + *number;
  Display* probe = open_display_within(display_, start_timeout);
  if (probe == nullptr) {
    process_->stop(2s);
    fail("Xvfb on " + display_ + " accepts no connection: " + read_file(log));
  }
  XCloseDisplay(probe);
  if (!options.resources.empty()) {
    const auto file = logs_.path() / "resources";
    std::ofstream(file) << options.resources << '\n';
    const auto merged = run_tool({"xrdb", "-merge", file.string()}, {"DISPLAY=" + display_});
    if (!merged.status.exited_with(0)) fail("xrdb could not merge the resources: " + merged.errors);
  }
  if (options.window_manager) start_window_manager(start_timeout);
}

// Openbox is ready once it names itself on the root window, as the window
// manager standard has it.
void XvfbServer::start_window_manager(Milliseconds timeout) {
  const auto log = logs_.path() / "openbox.log";
  window_manager_.emplace(SpawnOptions{
      .arguments = {"openbox", "--sm-disable"},
      .environment = clean_environment(display_),
      .working_directory = logs_.path(),
      .stdout_file = log,
      .stderr_file = log,
      .inherited_descriptors = {},
  });
  Display* x = open_display_within(display_, timeout);
  if (x == nullptr) fail("the X server on " + display_ + " went away");
  const auto deadline = Clock::now() + timeout;
  while (!cardinal_property(x, XDefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) {
    if (window_manager_->wait_for_exit(0ms) || Clock::now() >= deadline) {
      XCloseDisplay(x);
      fail("openbox did not start on " + display_ + ": " + read_file(log));
    }
    sleep_for(20ms);
  }
  XCloseDisplay(x);
}

XvfbServer::~XvfbServer() {
  if (window_manager_) window_manager_->stop(2s);
  if (process_) process_->stop(2s);  // a clean stop removes its lock file and socket
}

GameProcess::GameProcess(const Options& options) {
  const auto runtime = output_.path() / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  auto environment = clean_environment(options.display);
  if (options.runtime_directory) environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  if (!options.session_bus) {
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
  }
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  add_sanitizer_settings(environment);
  std::vector<std::string> arguments = options.launcher;
  arguments.push_back(options.executable.string());
  process_.emplace(SpawnOptions{
      .arguments = std::move(arguments),
      .environment = std::move(environment),
      .working_directory = options.working_directory,
      .stdout_file = output_.path() / "stdout",
      .stderr_file = output_.path() / "stderr",
      .inherited_descriptors = {},
  });
}

std::string describe(GameProcess& game) {
  std::ostringstream text;
  if (const auto status = game.wait_for_exit(0ms)) {
    text << "the game ended with " << *status;
  } else {
    text << "the game is still running";
  }
  text << "\n--- its stdout ---\n" << game.standard_output() << "--- its stderr ---\n" << game.standard_error();
  return text.str();
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "rgb(" << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << " x " << size.height; }

Image::Image(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
  if (width <= 0 || height <= 0) fail("Image: empty size");
}

std::size_t Image::offset(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the image");
  }
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

Rgb Image::at(int x, int y) const {
  const std::uint32_t pixel = pixels_[offset(x, y)];
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

void Image::set(int x, int y, Rgb colour) {
  pixels_[offset(x, y)] = std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
}

void Image::save_png(const std::filesystem::path& path) const {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // SDL only reads the pixels; its API takes them as writable.
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels_.data()), width_, height_, 32,
                                         width_ * 4, SDL_PIXELFORMAT_RGB888),
      &SDL_FreeSurface);
  if (!surface) fail(std::string("SDL_CreateRGBSurfaceWithFormatFrom: ") + SDL_GetError());
  if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
    fail("cannot save " + path.string() + ": " + SDL_GetError());
  }
}

Image Image::load_png(const std::filesystem::path& path) {
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> read(IMG_Load(path.c_str()), &SDL_FreeSurface);
  if (!read) fail("cannot read " + path.string() + ": " + SDL_GetError());
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(
      SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_RGB888, 0), &SDL_FreeSurface);
  if (!rgb) fail("cannot convert " + path.string() + ": " + SDL_GetError());
  Image image(rgb->w, rgb->h);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x) {
      const auto channel = [p = row[x]](int shift) { return static_cast<std::uint8_t>(p >> shift); };
      image.set(x, y, {channel(16), channel(8), channel(0)});
    }
  }
  return image;
}

double fine_detail(const Image& image, Box area) {
  double sum = 0;
  int blocks = 0;
  for (int y = std::max(area.y, 0); y + 1 < std::min(area.y + area.height, image.height()); y += 2) {
    for (int x = std::max(area.x, 0); x + 1 < std::min(area.x + area.width, image.width()); x += 2) {
      const std::array<Rgb, 4> block{image.at(x, y), image.at(x + 1, y), image.at(x, y + 1), image.at(x + 1, y + 1)};
      for (const auto channel : {&Rgb::r, &Rgb::g, &Rgb::b}) {
        double mean = 0;
        for (const Rgb& p : block) mean += p.*channel / 4.0;
        for (const Rgb& p : block) sum += std::abs(p.*channel - mean) / 12.0;
      }
      ++blocks;
    }
  }
  return blocks > 0 ? sum / blocks : 0;
}

PixelSpread spread_of(const Image& image, Box area, const std::function<bool(Rgb)>& wanted) {
  const int left = std::max(area.x, 0);
  const int top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, image.width());
  const int bottom = std::min(area.y + area.height, image.height());
  PixelSpread spread;
  double sum_x = 0;
  int min_x = right;
  int min_y = bottom;
  int max_x = left - 1;
  int max_y = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!wanted(image.at(x, y))) continue;
      ++spread.count;
      sum_x += x;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (spread.count > 0) {
    spread.mean_x = sum_x / spread.count;
    spread.bounds = {min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
  }
  return spread;
}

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
  const auto deadline = Clock::now() + timeout;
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
    if (Clock::now() >= deadline) return std::nullopt;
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

bool shows_game_frame(const Image& image) {
  constexpr Rgb strip{50, 50, 50};
  constexpr int strip_width = 85;  // the game's grey strip covers x 0..84
  constexpr int arrow_width = 64;  // the stack's arrows fall inside it, from x 0
  if (image.width() < strip_width) return false;
  int grey_rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    bool grey = true;
    for (int x = arrow_width + 2; x < strip_width - 1; x += 4) grey = grey && image.at(x, y) == strip;
    if (grey) ++grey_rows;
  }
  return grey_rows * 10 >= image.height() * 8;  // an obstacle may cross it
}

Taken take_until(const std::function<Image()>& take, const std::function<bool(const Image&)>& shows,
                 Milliseconds timeout, Milliseconds pause) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Image picture = take();
    if (shows(picture)) return {std::move(picture), true};
    if (Clock::now() >= deadline) return {std::move(picture), false};
    sleep_for(pause);
  }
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

namespace {

std::string screen_for(int scale, Size size) {
  return std::to_string(size.width * scale) + "x" + std::to_string(size.height * scale) + "x24";
}

constexpr const char* weston_socket = "wayland-test";

// The PNG a compositor's screenshot tool (`tool`, run on the desktop of
// `wayland`'s XDG_RUNTIME_DIR and WAYLAND_DISPLAY) writes into the folder it
// runs in.
Image wayland_screenshot(const std::vector<std::string>& tool, const std::vector<std::string>& wayland) {
  const TempDir place;
  auto environment = clean_environment(std::nullopt);
  environment.insert(environment.end(), wayland.begin(), wayland.end());
  ChildProcess shooter(SpawnOptions{.arguments = tool,
                                    .environment = std::move(environment),
                                    .working_directory = place.path(),
                                    .stdout_file = {},
                                    .stderr_file = place.path() / "stderr",
                                    .inherited_descriptors = {}});
  const auto status = shooter.wait_for_exit(20s);
  if (!status || !status->exited_with(0)) fail(tool[0] + " failed: " + read_file(place.path() / "stderr"));
  for (const auto& entry : std::filesystem::directory_iterator(place.path())) {
    if (entry.path().extension() == ".png") return Image::load_png(entry.path());
  }
  fail(tool[0] + " wrote no picture");
}

}  // namespace

WestonServer::WestonServer(int scale, Size size, Milliseconds start_timeout)
    : x_({.screen = screen_for(scale, size), .start_timeout = start_timeout}) {
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
  const auto config = runtime_.path() / "weston.ini";
  std::ofstream(config) << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\nbackground-color=0xff"
                        << std::hex << std::setfill('0') << std::setw(2) << int{background.r} << std::setw(2)
                        << int{background.g} << std::setw(2) << int{background.b} << "\n";
  auto environment = clean_environment(x_.display());
  environment.push_back("XDG_RUNTIME_DIR=" + runtime_.path().string());
  // --debug lets weston-screenshooter take its pictures.
  process_.emplace(SpawnOptions{
      .arguments = {"weston", "--backend=x11-backend.so", "--use-pixman", "--scale=" + std::to_string(scale),
                    "--width=" + std::to_string(size.width), "--height=" + std::to_string(size.height),
                    std::string("--socket=") + weston_socket, "--config=" + config.string(), "--debug"},
      .environment = std::move(environment),
      .working_directory = runtime_.path(),
      .stdout_file = runtime_.path() / "weston.log",
      .stderr_file = runtime_.path() / "weston.err",
      .inherited_descriptors = {},
  });
  // Ready once its shell has drawn the desktop behind the windows.
  const auto deadline = Clock::now() + start_timeout;
  for (;;) {
    if (process_->wait_for_exit(0ms)) fail("weston ended at its start: " + read_file(runtime_.path() / "weston.log"));
    if (std::filesystem::exists(runtime_.path() / weston_socket)) {
      try {
        const Image shot = screenshot();
        if (shot.at(shot.width() - 1, shot.height() - 1) == background) return;
      } catch (const std::exception&) {
        // not serving screenshots yet
      }
    }
    if (Clock::now() >= deadline) {
      fail("weston showed no desktop within " + std::to_string(start_timeout.count()) +
           " ms: " + read_file(runtime_.path() / "weston.log"));
    }
    sleep_for(100ms);
  }
}

WestonServer::~WestonServer() {
  if (process_) process_->stop(5s);
}

std::vector<std::string> WestonServer::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtime_.path().string(), std::string("WAYLAND_DISPLAY=") + weston_socket};
}

Image WestonServer::screenshot() { return wayland_screenshot({"weston-screenshooter"}, environment()); }

SwayServer::SwayServer(double scale, Size size, Milliseconds start_timeout) {
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all);
  const auto config = runtime_.path() / "sway.config";
  std::ofstream(config) << "output HEADLESS-1 resolution " << size.width << "x" << size.height << " scale " << scale
                        << "\nxwayland disable\nfor_window [title=\".*\"] floating enable\n"
                        << "default_border none\ndefault_floating_border none\n";
  auto environment = clean_environment(std::nullopt);
  environment.insert(environment.end(), {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "WLR_BACKENDS=headless",
                                         "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"});
  const auto log = runtime_.path() / "sway.log";
  process_.emplace(SpawnOptions{.arguments = {"sway", "--config", config.string()},
                                .environment = std::move(environment),
                                .working_directory = runtime_.path(),
                                .stdout_file = log,
                                .stderr_file = log,
                                .inherited_descriptors = {}});
  // Ready once it listens and shows its output, whole.
  const auto deadline = Clock::now() + start_timeout;
  std::string not_yet = "no socket";
  for (;;) {
    if (process_->wait_for_exit(0ms)) {
      const std::string said = read_file(log);
      if (said.find("refusing to start") != std::string::npos) throw DesktopRefused("sway: " + said);
      fail("sway ended at its start: " + said);
    }
    for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("wayland-") && entry.is_socket()) socket_ = name;
    }
    if (!socket_.empty()) {
      try {
        const Image shot = screenshot();
        if (shot.width() == size.width && shot.height() == size.height) return;
        not_yet = "a screenshot of " + std::to_string(shot.width()) + " x " + std::to_string(shot.height());
      } catch (const std::exception& error) {
        not_yet = error.what();  // not serving screenshots yet
      }
    }
    if (Clock::now() >= deadline) {
      fail("sway showed no desktop within " + std::to_string(start_timeout.count()) + " ms (" + not_yet +
           "): " + read_file(log));
    }
    sleep_for(100ms);
  }
}

SwayServer::~SwayServer() {
  if (process_) process_->stop(5s);
}

std::vector<std::string> SwayServer::environment() const {
  return {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "WAYLAND_DISPLAY=" + socket_};
}

Image SwayServer::screenshot() { return wayland_screenshot({"grim", "shot.png"}, environment()); }

void SwayServer::set_scale(double scale) {
  std::string control;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_.path())) {
    if (entry.path().filename().string().starts_with("sway-ipc.")) control = entry.path().string();
  }
  std::ostringstream value;
  value << scale;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"output", "HEADLESS-1", "scale", value.str()},
        std::vector<std::string>{"[title=\".*\"]", "move", "position", "center"}}) {
    std::vector<std::string> arguments{"swaymsg"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const ToolRun run = run_tool(arguments, {"SWAYSOCK=" + control});
    if (!run.status.exited_with(0)) {
      std::ostringstream said;
      said << run;
      fail("swaymsg could not set the scale: " + said.str());
    }
  }
}

}  // namespace e2e
