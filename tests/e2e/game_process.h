// The real game as the end-to-end tests run it: the executable of this
// build, started as a child process in a session's clean environment, with
// its output kept in files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace e2e {

// The game executable this harness was built with, and the folder it sits in.
std::filesystem::path game_executable();
std::filesystem::path build_directory();
// What runs a game of this build: its emulator for a cross build (qemu and
// its options), nothing for a native one.
std::vector<std::string> game_launcher();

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

}  // namespace e2e
