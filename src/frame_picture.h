// The frame of a front end that shows it itself (the page's canvas without
// WebGL, a recorded game played back): a picture in memory of the game's
// size, and SDL's software renderer drawing into it.
#pragma once

#include <SDL.h>

#include "media.h"

// At `density` pixels to a logical pixel, in `format`.
SurfacePtr frame_picture(Uint32 format, int density = 1);
RendererPtr software_renderer_on(SDL_Surface* picture);
