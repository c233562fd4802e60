// X11 desktops say their scale in their settings, which SDL 2 does not
// read: GDK_SCALE, or Xft.dpi in the X resource manager. The manager is read
// through the libX11 that SDL's X11 driver loads as it starts, the same way:
// the game links no X11 library of its own.
#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop_scale.h"
#include "media.h"
#include "scale_settings.h"

namespace {

// The text of the X resource manager on SDL's display (DISPLAY), read over
// a connection of its own; nothing where there is none.
std::optional<std::string> x11_resources() {
  const std::unique_ptr<void, Freeing<SDL_UnloadObject>> xlib(SDL_LoadObject("libX11.so.6"));
  if (!xlib) return std::nullopt;
  // Xlib's own signatures, its Display taken as opaque.
  using OpenDisplay = void* (*)(const char*);
  using ResourceManagerString = char* (*)(void*);
  using CloseDisplay = int (*)(void*);
  const auto open = reinterpret_cast<OpenDisplay>(SDL_LoadFunction(xlib.get(), "XOpenDisplay"));
  const auto resources_of =
      reinterpret_cast<ResourceManagerString>(SDL_LoadFunction(xlib.get(), "XResourceManagerString"));
  const auto close = reinterpret_cast<CloseDisplay>(SDL_LoadFunction(xlib.get(), "XCloseDisplay"));
  if (open == nullptr || resources_of == nullptr || close == nullptr) return std::nullopt;
  const std::unique_ptr<void, CloseDisplay> display(open(nullptr), close);
  if (!display) return std::nullopt;
  const char* resources = resources_of(display.get());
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
