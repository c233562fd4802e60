// Windows says its scale as the dpi of each monitor: 96 at 100 %.
#include <SDL.h>

#include "desktop_scale.h"
#include "scale_settings.h"

double desktop_scale() {
  // The game's window opens centred on the first display.
  float dpi = 0;
  if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || !(dpi > 0)) return 1;
  return held_to_desktop_scales(static_cast<double>(dpi) / 96);
}
