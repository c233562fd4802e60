#include "desktop_screen.h"

#include <string_view>

#include "desktop_renderer.h"
#include "game.h"
#include "windowing_choice.h"

DesktopScreen::DesktopScreen(SDL_Window* window) {
  // A driver that draws nowhere has no OpenGL worth asking about.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && !is_headless(driver) && draws_best_without_opengl()) {
    shared_ = SharedMemoryScreen::open(window);
    if (!shared_) draw_in_the_window_framebuffer(window);
  }
  if (!shared_) renderer_ = open_renderer(window);
}

void DesktopScreen::follow_window(Game& game) const {
  if (shared_ && shared_->outgrown()) {
    game.reload_art();  // while the textures' renderer still lives
    shared_->refit();
    game.screen = shared_->renderer();
  }
  game.take_art_for_scale();
}
