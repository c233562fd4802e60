// Pictures as the game draws them: with their transparency, at a density
// of pixels to a logical pixel, upright or turned.
#pragma once

#include <SDL.h>

#include <array>

#include "media.h"
#include "rect.h"

// The pixel format pictures are converted to as they are loaded, unless a
// front end asks for another: the frame is best drawn in the same format, so
// that pictures are copied or blended, never converted, as they are drawn.
inline constexpr Uint32 default_picture_format = SDL_PIXELFORMAT_ARGB8888;

// A picture with its transparency, at a density of one or more of its pixels
// to a logical pixel: its width and height are logical, as the rules read
// them, and its pixels are the density times as many each way. The
// renderer's copy of it is made the first time it is drawn and kept with the
// picture, so a picture draws on one renderer only and must not outlive it.
class Image {
 public:
  // No picture yet: what the game holds until it has loaded its art.
  Image() = default;
  explicit Image(SurfacePtr surface, int density = 1);

  [[nodiscard]] int width() const { return surface_->w / density_; }
  [[nodiscard]] int height() const { return surface_->h / density_; }
  [[nodiscard]] SDL_Surface* surface() const { return surface_.get(); }
  // The picture's own pixels under a box of logical pixels.
  [[nodiscard]] SDL_Rect pixels_under(const Rect& box) const;
  // The picture as the renderer holds it, made on the first draw, filtered
  // for the renderer's scale now.
  SDL_Texture* texture(SDL_Renderer* renderer) const;
  // The picture turned by `quarters` (1 to 3) quarter turns counter-clockwise,
  // its pixels rearranged on the first call for that turn into a texture kept
  // with the picture.
  SDL_Texture* quarter_turned(SDL_Renderer* renderer, int quarters) const;

 private:
  SurfacePtr surface_;
  int density_ = 1;
  mutable TexturePtr texture_;
  mutable std::array<TexturePtr, 3> turned_;
};

// Filters a texture of pictures at `density` for the renderer's scale: a copy
// pixel for pixel where the scale is the density, smoothed where it is not.
// Asked on every draw, so that a scale that changes (a window moved to a
// screen of another density, a page zoomed) is followed at once.
void filter_for_scale(SDL_Renderer* renderer, SDL_Texture* texture, int density);

// A frame turned counter-clockwise by `angle` degrees about its centre into
// the smallest upright box that holds it, the uncovered corners transparent.
// Nothing is stored: the renderer turns the frame as it draws it.
class TurnedImage {
 public:
  TurnedImage(const Image& frame, int angle);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // Draws with the turned picture's top-left corner at (x, y).
  void draw(SDL_Renderer* renderer, int x, int y) const;

 private:
  const Image* frame_;
  int angle_;
  int width_;
  int height_;
};
