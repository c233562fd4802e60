#include "text_label.h"

void TextLabel::draw(SDL_Renderer* renderer, const Font& font, const std::string& text, SDL_Color colour, int cx,
                     int cy) {
  const bool same_colour =
      colour.r == colour_.r && colour.g == colour_.g && colour.b == colour_.b && colour.a == colour_.a;
  if (!texture_ || text != text_ || font.face.get() != face_ || !same_colour) render(renderer, font, text, colour);
  filter_for_scale(renderer, texture_.get(), density_);
  // Centred in the line's own pixels, so that at 1 x it lands on the whole
  // pixels it always has.
  const auto logical = [this](int pixels) { return static_cast<float>(pixels) / static_cast<float>(density_); };
  const SDL_FRect destination{logical(cx * density_ - width_ / 2), logical(cy * density_ - height_ / 2),
                              logical(width_), logical(height_)};
  if (SDL_RenderCopyF(renderer, texture_.get(), nullptr, &destination) != 0) fail_with_sdl_error("SDL_RenderCopyF");
}

void TextLabel::render(SDL_Renderer* renderer, const Font& font, const std::string& text, SDL_Color colour) {
  // A font's glyphs can be drawn far larger than its size says (its units
  // per em shrunk, its outlines grown), and the rendered line would then
  // take gigabytes: it is measured first, from the glyphs' metrics alone.
  int line_width = 0;
  int line_height = 0;
  if (TTF_SizeUTF8(font.face.get(), text.c_str(), &line_width, &line_height) != 0) fail_with_sdl_error(font.name);
  check_picture_bound(font.bound, font.name, "the line \"" + text + "\"", line_width, line_height);
  const SurfacePtr rendered(TTF_RenderUTF8_Blended(font.face.get(), text.c_str(), colour));
  if (!rendered) fail_with_sdl_error("TTF_RenderUTF8_Blended");
  // In the pictures' format, so that the line blends onto the frame as they do.
  const SurfacePtr converted(SDL_ConvertSurfaceFormat(rendered.get(), font.form.format, 0));
  if (!converted) fail_with_sdl_error("SDL_ConvertSurfaceFormat");
  texture_.reset(SDL_CreateTextureFromSurface(renderer, converted.get()));
  if (!texture_) fail_with_sdl_error("SDL_CreateTextureFromSurface");
  SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
  text_ = text;
  face_ = font.face.get();
  colour_ = colour;
  density_ = font.form.density;
  width_ = converted->w;
  height_ = converted->h;
}
