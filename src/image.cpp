#include "image.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Where destination pixel (dx, dy) of a picture turned counter-clockwise by
// `quarters` quarter turns comes from in the w x h original.
SDL_Point source_of(int quarters, int dx, int dy, int w, int h) {
  switch (quarters) {
    case 1: return {w - 1 - dy, dx};
    case 2: return {w - 1 - dx, h - 1 - dy};
    case 3: return {dy, h - 1 - dx};
    default: return {dx, dy};
  }
}

// The angle as a counter-clockwise turn from 0 to 359 degrees.
int within_one_turn(int angle) { return ((angle % 360) + 360) % 360; }

// The smallest whole-pixel upright box that holds a width x height picture
// turned by `angle` degrees; quarter turns are exact.
std::pair<int, int> turned_size(int width, int height, int angle) {
  const int turn = within_one_turn(angle);
  if (turn % 90 == 0) {
    return turn % 180 == 0 ? std::pair{width, height} : std::pair{height, width};
  }
  const double radians = turn * std::numbers::pi / 180.0;
  const double c = std::abs(std::cos(radians));
  const double s = std::abs(std::sin(radians));
  // A hair of slack keeps rounding noise from adding a whole pixel.
  const auto fit = [](double extent) { return static_cast<int>(std::ceil(extent - 1e-9)); };
  return {fit(width * c + height * s), fit(width * s + height * c)};
}

}  // namespace

Image::Image(SurfacePtr surface, int density) : surface_(std::move(surface)), density_(density) {}

SDL_Rect Image::pixels_under(const Rect& box) const {
  return {box.x * density_, box.y * density_, box.width * density_, box.height * density_};
}

void filter_for_scale(SDL_Renderer* renderer, SDL_Texture* texture, int density) {
  float scale_x = 1;
  float scale_y = 1;
  SDL_RenderGetScale(renderer, &scale_x, &scale_y);
  const bool pixel_for_pixel = scale_x == static_cast<float>(density) && scale_y == static_cast<float>(density);
  const SDL_ScaleMode wanted = pixel_for_pixel ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  // Set only when it changes: a GPU renderer sets a texture's filter at once,
  // outside its batch of draws.
  SDL_ScaleMode current = SDL_ScaleModeNearest;
  if (SDL_GetTextureScaleMode(texture, &current) == 0 && current == wanted) return;
  if (SDL_SetTextureScaleMode(texture, wanted) != 0) fail_with_sdl_error("SDL_SetTextureScaleMode");
}

SDL_Texture* Image::texture(SDL_Renderer* renderer) const {
  if (!texture_) {
    texture_.reset(SDL_CreateTextureFromSurface(renderer, surface_.get()));
    if (!texture_) fail_with_sdl_error("SDL_CreateTextureFromSurface");
  }
  filter_for_scale(renderer, texture_.get(), density_);
  return texture_.get();
}

SDL_Texture* Image::quarter_turned(SDL_Renderer* renderer, int quarters) const {
  TexturePtr& turned = turned_.at(static_cast<std::size_t>(quarters - 1));
  if (turned) {
    filter_for_scale(renderer, turned.get(), density_);
    return turned.get();
  }
  const bool sideways = quarters % 2 == 1;
  // In the picture's own pixels, at its density.
  const int w = surface_->w;
  const int h = surface_->h;
  const int out_w = sideways ? h : w;
  const int out_h = sideways ? w : h;
  // In the picture's own format and blend mode, so that its pixels are
  // moved as they are.
  turned.reset(SDL_CreateTexture(renderer, surface_->format->format, SDL_TEXTUREACCESS_STATIC, out_w, out_h));
  if (!turned) fail_with_sdl_error("SDL_CreateTexture");
  SDL_BlendMode blending = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(surface_.get(), &blending);
  SDL_SetTextureBlendMode(turned.get(), blending);
  filter_for_scale(renderer, turned.get(), density_);
  // Each destination row is one walk through the source, by the step from
  // the source of one pixel to that of its right-hand neighbour: along a
  // column for a sideways turn, backwards along a row for a half turn.
  const auto* source = static_cast<const Uint8*>(surface_->pixels);
  const int source_pitch = surface_->pitch;
  const auto offset_of = [&](SDL_Point from) { return from.y * source_pitch + from.x * 4; };
  const int step = offset_of(source_of(quarters, 1, 0, w, h)) - offset_of(source_of(quarters, 0, 0, w, h));
  std::vector<Uint32> pixels(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h));
  for (int dy = 0; dy < out_h; ++dy) {
    Uint32* row = pixels.data() + static_cast<std::ptrdiff_t>(dy) * out_w;
    const Uint8* first = source + offset_of(source_of(quarters, 0, dy, w, h));
    for (int dx = 0; dx < out_w; ++dx) std::memcpy(&row[dx], first + dx * step, sizeof(Uint32));
  }
  if (SDL_UpdateTexture(turned.get(), nullptr, pixels.data(), out_w * 4) != 0) fail_with_sdl_error("SDL_UpdateTexture");
  return turned.get();
}

TurnedImage::TurnedImage(const Image& frame, int angle) : frame_(&frame), angle_(angle) {
  std::tie(width_, height_) = turned_size(frame.width(), frame.height(), angle);
}

void TurnedImage::draw(SDL_Renderer* renderer, int x, int y) const {
  const int turn = within_one_turn(angle_);
  if (turn % 90 == 0) {
    // Quarter turns are exact pixel moves, which a renderer's turning is not.
    SDL_Texture* picture = turn == 0 ? frame_->texture(renderer) : frame_->quarter_turned(renderer, turn / 90);
    const SDL_Rect destination{x, y, width_, height_};
    if (SDL_RenderCopy(renderer, picture, nullptr, &destination) != 0) fail_with_sdl_error("SDL_RenderCopy");
    return;
  }
  // The renderer turns about the centre of the unturned destination, so that
  // destination is centred in the turned box.
  const SDL_FRect destination{
      static_cast<float>(x) + static_cast<float>(width_ - frame_->width()) / 2.0F,
      static_cast<float>(y) + static_cast<float>(height_ - frame_->height()) / 2.0F,
      static_cast<float>(frame_->width()), static_cast<float>(frame_->height())};
  // SDL turns clockwise on screen; our angles turn counter-clockwise.
  if (SDL_RenderCopyExF(renderer, frame_->texture(renderer), nullptr, &destination, -angle_, nullptr,
                        SDL_FLIP_NONE) != 0) {
    fail_with_sdl_error("SDL_RenderCopyExF");
  }
}
