// A line of text drawn centred on a point.
#pragma once

#include <SDL.h>

#include <string>

#include "art_door.h"
#include "media.h"

// The line is rendered, in the font's pictures' form, and its texture made,
// only when its text, font or colour differs from the last draw's: a score
// that stands still costs one copy a frame. A line larger than the largest
// picture allowed throws a GameError naming the font's file, before it is
// rendered.
class TextLabel {
 public:
  void draw(SDL_Renderer* renderer, const Font& font, const std::string& text, SDL_Color colour, int cx, int cy);

 private:
  void render(SDL_Renderer* renderer, const Font& font, const std::string& text, SDL_Color colour);

  TexturePtr texture_;
  std::string text_;
  const TTF_Font* face_ = nullptr;
  SDL_Color colour_{};
  int density_ = 1;
  int width_ = 0;   // in the line's own pixels
  int height_ = 0;
};
