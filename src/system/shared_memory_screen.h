// A Wayland window drawn with no GPU at all. SDL 2 has no framebuffer of its
// own on Wayland: its software renderer there hands each frame to OpenGL,
// which without a GPU is Mesa's rasterizer, at several times the CPU of the
// whole frame drawn on X11. Here SDL's software renderer draws straight into
// memory shared with the compositor (wl_shm buffers), at the window's size in
// pixels, and the game hands each frame over itself. One source file for
// each kind of system, chosen by the build: elsewhere there is no such
// window, and none is opened.
#pragma once

#include <SDL.h>

#include <memory>

class SharedMemoryScreen {
 public:
  // Over the window's own surface, or nothing where the window is no
  // Wayland one (or the compositor shares no memory).
  static std::unique_ptr<SharedMemoryScreen> open(SDL_Window* window);
  virtual ~SharedMemoryScreen() = default;

  // What the game draws with: the frame's logical pixels over the whole
  // buffer.
  [[nodiscard]] virtual SDL_Renderer* renderer() const = 0;
  // Hands the frame just drawn to the compositor, and readies a buffer it
  // has let go of for the next one.
  virtual void show() = 0;
  // True when the window's size in pixels is no longer the buffers' (a
  // window moved to an output of another scale).
  [[nodiscard]] virtual bool outgrown() const = 0;
  // Buffers of the window's size in pixels now, and a renderer made anew on
  // them: the old one, and every texture made on it, is gone.
  virtual void refit() = 0;
};
