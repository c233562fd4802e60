#include "support.h"

#include <cstdlib>

Canvas::Canvas(int width, int height)
    : surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)),
      renderer_(SDL_CreateSoftwareRenderer(surface_.get())) {
  if (!surface_ || !renderer_) fail_with_sdl_error("canvas");
}

Canvas Canvas::dense(int density) {
  Canvas canvas(Game::WIDTH * density, Game::HEIGHT * density);
  if (SDL_RenderSetLogicalSize(canvas.renderer(), Game::WIDTH, Game::HEIGHT) != 0) fail_with_sdl_error("canvas");
  return canvas;
}

SDL_Color Canvas::pixel(int x, int y) const {
  const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
  const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
  SDL_Color colour;
  SDL_GetRGBA(value, surface_->format, &colour.r, &colour.g, &colour.b, &colour.a);
  return colour;
}

void Canvas::clear(SDL_Color colour) {
  SDL_SetRenderDrawColor(renderer(), colour.r, colour.g, colour.b, colour.a);
  SDL_RenderClear(renderer());
}

std::shared_ptr<Enemy> TestGame::place_enemy(const std::string& kind, int x, int y) {
  auto enemy = std::make_shared<Enemy>(x, y, obstacle_kind_named(kind), game.art);
  game.enemy_group.add(enemy);
  return enemy;
}

std::shared_ptr<Arrow> TestGame::place_arrow(int y, int direction) {
  auto arrow = std::make_shared<Arrow>(0, y, static_cast<Direction>(direction), game.art);
  game.arrow_group.add(arrow);
  return arrow;
}

std::vector<std::string> TestGame::output_lines() const {
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

int count_pixels_near(const Canvas& canvas, SDL_Rect box, SDL_Color colour, int tolerance) {
  int count = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      const SDL_Color seen = canvas.pixel(x, y);
      if (std::abs(seen.r - colour.r) <= tolerance && std::abs(seen.g - colour.g) <= tolerance &&
          std::abs(seen.b - colour.b) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}
