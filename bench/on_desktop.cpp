// Runs a command on a desktop of its own (desktop.h), in a clean environment
// with that desktop's added, and ends as the command ends: scripts/bench
// runs the benchmarks in windows this way.
//
//   on_desktop DESKTOP COMMAND [ARGUMENT...]
//
// Where the desktop will not run as this user (sway as root, on Debian 12),
// it says so and ends at once, with success: nothing is measured there.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "process.h"
#include "wayland_desktops.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: on_desktop DESKTOP COMMAND [ARGUMENT...]\n";
    return 2;
  }
  try {
    std::optional<bench::Desktop> desktop;
    try {
      desktop.emplace(argv[1]);
    } catch (const e2e::DesktopRefused& refused) {
      std::cout << "on_desktop: no " << argv[1] << " here, " << refused.what() << std::endl;
      return 0;
    }
    auto environment = e2e::clean_environment(desktop->x_display());
    const auto own = desktop->environment();
    environment.insert(environment.end(), own.begin(), own.end());
    // Spawned as it is, so that it writes where this program writes.
    std::vector<char*> entries;
    for (auto& entry : environment) entries.push_back(entry.data());
    entries.push_back(nullptr);
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, entries.data()); error != 0) {
      std::cerr << "on_desktop: cannot run " << argv[2] << ": " << std::strerror(error) << '\n';
      return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  } catch (const std::exception& error) {
    std::cerr << "on_desktop: " << error.what() << '\n';
    return 1;
  }
}
