#include "game_process.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <utility>

namespace e2e {

namespace {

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

}  // namespace

std::filesystem::path game_executable() { return MOWLARK_GAME_EXECUTABLE; }
std::filesystem::path build_directory() { return game_executable().parent_path(); }
std::vector<std::string> game_launcher() { return {MOWLARK_GAME_LAUNCHER}; }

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

}  // namespace e2e
