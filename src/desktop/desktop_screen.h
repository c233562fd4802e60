// Where the desktop game draws, chosen once at start-up: with a GPU, SDL's
// accelerated renderer on the window; where the only OpenGL is a software
// rasterizer, SDL's software renderer, presenting without OpenGL: into the
// window's framebuffer (X11, Windows), or on Wayland, where SDL 2 has none,
// into memory shared with the compositor.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "media.h"
#include "shared_memory_screen.h"

class Game;

class DesktopScreen {
 public:
  explicit DesktopScreen(SDL_Window* window);

  [[nodiscard]] SDL_Renderer* renderer() const { return shared_ ? shared_->renderer() : renderer_.get(); }
  // What the frame is handed over by: "shared memory" or "the renderer".
  [[nodiscard]] std::string presenter() const { return shared_ ? "shared memory" : "the renderer"; }

  // Shows the frame the game has just presented.
  void show() const {
    if (shared_) shared_->show();
  }
  // After a change of the window's size or display: buffers of its size in
  // pixels where they no longer are, with the game's pictures let go of on
  // the old renderer and taken anew, for the new density.
  void follow_window(Game& game) const;

 private:
  std::unique_ptr<SharedMemoryScreen> shared_;
  RendererPtr renderer_;
};
