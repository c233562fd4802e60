// Any other system: no Wayland window, and no such screen.
#include "shared_memory_screen.h"

std::unique_ptr<SharedMemoryScreen> SharedMemoryScreen::open(SDL_Window* /*window*/) { return nullptr; }
