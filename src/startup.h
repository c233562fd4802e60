// The start-up that the desktop's and the browser's front ends share: the
// media layer, the working directory, the window and its renderer.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

#include "media.h"

// The caption of the game's window, and of anything else it shows.
inline constexpr const char* window_caption = "Mowlark 1";

// Starts the media layer and shuts it down again, whatever way the game ends.
class MediaLayer {
 public:
  MediaLayer();
  ~MediaLayer();
  MediaLayer(const MediaLayer&) = delete;
  MediaLayer& operator=(const MediaLayer&) = delete;
};

// Writes the working directory as a line of standard output.
void print_working_directory();

// Assets live beside the executable, wherever the game was started from.
void move_to_executable_directory();

// The game's window, its logical size times `scale` in the display's points
// (the desktop's scale where the points are pixels, as on X11 and Windows),
// with its caption; SDL_WINDOW_ALLOW_HIGHDPI in `flags` for as many pixels
// as the display has in them (a scaled Wayland output).
WindowPtr open_window(Uint32 flags = 0, double scale = 1);

// An accelerated renderer where there is one, and no vsync: the frame
// limiter alone sets the game's speed. It draws in logical pixels.
RendererPtr open_renderer(SDL_Window* window);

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
