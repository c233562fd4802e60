#include "media.h"

void fail_with_sdl_error(const std::string& what) { throw GameError(what + ": " + SDL_GetError()); }
