// Child processes as the harness starts them: each in a clean environment of
// its own, its output in files, killed and reaped should it outlive its
// owner; the folders and files they leave, and the tools run to their end.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "waiting.h"

namespace e2e {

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

// A file descriptor, closed on destruction.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  void reset();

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
  static std::array<int, 2> open_ends();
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

}  // namespace e2e
