#include "sprite_base.h"

#include <SDL_image.h>

#include <cmath>
#include <numbers>
#include <utility>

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

void fail_with_sdl_error(const std::string& what) {
  throw GameError(what + ": " + SDL_GetError());
}

Image::Image(SurfacePtr surface) : surface_(std::move(surface)) {}

SDL_Texture* Image::texture(SDL_Renderer* renderer) const {
  if (!texture_) {
    texture_.reset(SDL_CreateTextureFromSurface(renderer, surface_.get()));
    if (!texture_) fail_with_sdl_error("SDL_CreateTextureFromSurface");
  }
  return texture_.get();
}

SDL_Texture* Image::quarter_turned(SDL_Renderer* renderer, int quarters) const {
  const bool sideways = quarters % 2 == 1;
  const int out_w = sideways ? height() : width();
  const int out_h = sideways ? width() : height();
  if (!turned_) {
    // Both turned shapes fit one texture of the larger extent each way.
    const int side_w = std::max(width(), height());
    turned_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, side_w, side_w));
    if (!turned_) fail_with_sdl_error("SDL_CreateTexture");
    SDL_SetTextureBlendMode(turned_.get(), SDL_BLENDMODE_BLEND);
  }
  const SDL_Rect area{0, 0, out_w, out_h};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(turned_.get(), &area, &pixels, &pitch) != 0) fail_with_sdl_error("SDL_LockTexture");
  const auto* source = static_cast<const Uint8*>(surface_->pixels);
  for (int dy = 0; dy < out_h; ++dy) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + dy * pitch);
    for (int dx = 0; dx < out_w; ++dx) {
      const SDL_Point from = source_of(quarters, dx, dy, width(), height());
      row[dx] = reinterpret_cast<const Uint32*>(source + from.y * surface_->pitch)[from.x];
    }
  }
  SDL_UnlockTexture(turned_.get());
  return turned_.get();
}

Image load_image(const std::string& path) {
  SurfacePtr loaded(IMG_Load(path.c_str()));
  if (!loaded) fail_with_sdl_error(path);
  // One pixel format for every picture, the one textures are made from.
  SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!converted) fail_with_sdl_error(path);
  return Image(std::move(converted));
}

std::vector<Image> load_frames(const std::string& folder, int count) {
  std::vector<Image> frames;
  frames.reserve(static_cast<std::size_t>(count));
  for (int number = 0; number < count; ++number) {
    frames.push_back(load_image(folder + "/" + std::to_string(number) + ".png"));
  }
  return frames;
}

TurnedImage::TurnedImage(const Image& frame, int angle) : frame_(&frame), angle_(angle) {
  std::tie(width_, height_) = turned_size(frame.width(), frame.height(), angle);
}

void TurnedImage::draw(SDL_Renderer* renderer, int x, int y) const {
  const int turn = within_one_turn(angle_);
  if (turn % 90 == 0) {
    // Quarter turns are exact pixel moves, which a renderer's turning is not.
    SDL_Texture* picture = turn == 0 ? frame_->texture(renderer) : frame_->quarter_turned(renderer, turn / 90);
    const SDL_Rect part{0, 0, width_, height_};
    const SDL_Rect destination{x, y, width_, height_};
    if (SDL_RenderCopy(renderer, picture, &part, &destination) != 0) fail_with_sdl_error("SDL_RenderCopy");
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

void advance_frame(int& counter, int& index, int steps, int cooldown, std::size_t frame_count) {
  counter += steps;
  if (counter > cooldown) {
    counter = 0;
    if (static_cast<std::size_t>(++index) >= frame_count) index = 0;
  }
}

void Sprite::kill() {
  // Dropping the last hold may free this sprite, so nothing of it is touched
  // after the groups have let go.
  const auto groups = std::exchange(groups_, {});
  for (GroupBase* group : groups) group->drop(*this);
}
