// The start-up that the desktop's and the browser's front ends share: the
// working directory, the window and its logical pixels.
#pragma once

#include <SDL.h>

#include <string_view>

#include "media.h"

// The caption of the game's window, and of anything else it shows.
inline constexpr const char* window_caption = "Mowlark 1";

// Writes the working directory as a line of standard output, moves to the
// executable's directory and writes it again: assets live beside the
// executable, wherever the game was started from.
void enter_executable_directory();

// The game's window, its logical size times `scale` in the display's points
// (the desktop's scale where the points are pixels, as on X11 and Windows),
// with its caption; SDL_WINDOW_ALLOW_HIGHDPI in `flags` for as many pixels
// as the display has in them (a scaled Wayland output).
WindowPtr open_window(Uint32 flags = 0, double scale = 1);

// Draws the game's logical pixels over the whole of the renderer's output,
// whatever its density, and again after every change of its size (a window
// moved to a monitor of another scale): the game's art door then takes the
// picture set for that scale.
void draw_in_logical_pixels(SDL_Renderer* renderer);

// The game's logical pixels over the whole of the renderer's output, each
// way on its own, where the output has their shape to within a pixel (at
// 1.75 x, 1050 x 1313): a letterbox of that pixel would show as a line. Any
// other output (a window a tiling desktop has stretched) is letterboxed, as
// draw_in_logical_pixels does.
void fill_output_with_logical_pixels(SDL_Renderer* renderer);

// True for the name OpenGL gives a rasterizer that draws on the CPU
// (Mesa's llvmpipe, softpipe or its older swrast).
bool is_software_rasterizer(std::string_view opengl_renderer);
