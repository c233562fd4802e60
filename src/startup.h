// The start-up that the desktop's and the browser's front ends share: the
// media layer, the working directory, the window and its renderer.
#pragma once

#include <SDL.h>

#include "sprite_base.h"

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

// The game's window, 600 x 750, with its caption.
WindowPtr open_window();

// An accelerated renderer where there is one, and no vsync: the frame
// limiter alone sets the game's speed.
RendererPtr open_renderer(SDL_Window* window);
