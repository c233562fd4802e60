// How the desktop's renderer is made: SDL's default one, but for a software
// OpenGL, which the game draws best without.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "media.h"

// An accelerated renderer where there is one, and no vsync: the frame
// limiter alone sets the game's speed. It draws in logical pixels.
RendererPtr open_renderer(SDL_Window* window);

// The name of the OpenGL renderer on this display, asked of a hidden window
// of its own; nothing where there is no OpenGL.
std::optional<std::string> opengl_renderer_name();

// True where the game is best drawn on the CPU: the only OpenGL is a
// software rasterizer, whose threads cost several times the CPU of the
// whole frame drawn without it, and no renderer is named in
// SDL_RENDER_DRIVER (one named is SDL's to honour, and is not probed for).
bool draws_best_without_opengl();

// Has the window drawn by SDL's software renderer presenting its picture
// without OpenGL (SDL_RENDER_DRIVER "software", SDL_FRAMEBUFFER_ACCELERATION
// off), where the window has one framebuffer pixel to a point (X11,
// Windows): with more pixels than points SDL's software renderer would draw
// it at 1 x, and it keeps SDL's choice. A framebuffer setting in the
// environment is still SDL's to honour. Before the window's renderer is
// opened.
void draw_in_the_window_framebuffer(SDL_Window* window);
