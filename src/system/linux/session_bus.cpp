// libdbus finds the session's bus named in DBUS_SESSION_BUS_ADDRESS, else at
// $XDG_RUNTIME_DIR/bus (a systemd user session's); failing both, it runs
// dbus-launch to start one on the X display. An address of no known kind
// makes it fail at once instead.
#include <stdlib.h>  // setenv, which <cstdlib> need not declare

#include <cstdlib>
#include <filesystem>

#include "session_bus.h"

namespace session_bus {

namespace {

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

bool session_names_a_bus() {
  if (is_set(std::getenv("DBUS_SESSION_BUS_ADDRESS"))) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code unreadable;
  return is_set(runtime) && std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", unreadable);
}

}  // namespace

void use_none_unless_the_session_names_one() {
  if (!session_names_a_bus()) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace session_bus
