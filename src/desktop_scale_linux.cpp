// X11 desktops say their scale in their settings, which SDL 2 does not
// read: GDK_SCALE, or Xft.dpi in the X resource manager.
#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_scale.h"

namespace {

// The text of the X resource manager on SDL's display (DISPLAY), read over
// a connection of its own; nothing where there is none.
std::optional<std::string> x11_resources() {
  const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) return std::nullopt;
  const char* resources = XResourceManagerString(display.get());
  if (resources == nullptr) return std::nullopt;
  return std::string(resources);
}

}  // namespace

double desktop_scale() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") return 1;
  const auto resources = x11_resources();
  return x11_desktop_scale(std::getenv("GDK_SCALE"), resources ? resources->c_str() : nullptr);
}
