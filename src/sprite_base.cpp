#include "sprite_base.h"

#include <SDL_image.h>

#include <cmath>
#include <cstring>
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

FilePtr open_for_reading(const std::string& path) {
  FilePtr file(SDL_RWFromFile(path.c_str(), "rb"));
  if (!file) fail_with_sdl_error(path);
  return file;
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
  TexturePtr& turned = turned_.at(static_cast<std::size_t>(quarters - 1));
  if (turned) return turned.get();
  const bool sideways = quarters % 2 == 1;
  const int out_w = sideways ? height() : width();
  const int out_h = sideways ? width() : height();
  // In the picture's own format and blend mode, so that its pixels are
  // moved as they are.
  turned.reset(SDL_CreateTexture(renderer, surface_->format->format, SDL_TEXTUREACCESS_STATIC, out_w, out_h));
  if (!turned) fail_with_sdl_error("SDL_CreateTexture");
  SDL_BlendMode blending = SDL_BLENDMODE_BLEND;
  SDL_GetSurfaceBlendMode(surface_.get(), &blending);
  SDL_SetTextureBlendMode(turned.get(), blending);
  // Each destination row is one walk through the source, by the step from
  // the source of one pixel to that of its right-hand neighbour: along a
  // column for a sideways turn, backwards along a row for a half turn.
  const auto* source = static_cast<const Uint8*>(surface_->pixels);
  const int source_pitch = surface_->pitch;
  const int w = width();
  const int h = height();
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

namespace {

// What no picture may exceed: largest_picture_side, lowered to the
// renderer's largest texture by limit_pictures_to.
SDL_Point picture_bound{largest_picture_side, largest_picture_side};

Uint32 pictures_format = SDL_PIXELFORMAT_ARGB8888;

constexpr Sint64 png_signature_size = 8;

// Only PNG is decoded, so that the header read below is the only one a
// picture can have.
bool starts_as_png(SDL_RWops* file) {
  constexpr Uint8 signature[png_signature_size] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Uint8 start[png_signature_size] = {};
  return SDL_RWread(file, start, 1, sizeof start) == sizeof start && std::memcmp(start, signature, sizeof start) == 0;
}

// A PNG's first chunk is its header, which gives its size before any pixel;
// a picture larger than the bound is refused there, before it is decoded.
void check_declared_size(SDL_RWops* file, const std::string& name) {
  SDL_RWseek(file, png_signature_size + 4, RW_SEEK_SET);
  constexpr Uint32 header_chunk = 0x49484452;  // "IHDR"
  if (SDL_ReadBE32(file) != header_chunk) throw GameError(name + ": the picture file has no header");
  const Uint32 width = SDL_ReadBE32(file);
  const Uint32 height = SDL_ReadBE32(file);
  check_picture_bound(name, "the picture", width, height);
}

// libpng reports a PNG that ends early on stderr before SDL_image returns its
// own error, which would make two lines of one fault; so a PNG whose chunks
// run past the end of its file, or that stops before its end chunk, is found
// here first.
bool png_cut_short(SDL_RWops* file) {
  const Sint64 size = SDL_RWsize(file);
  constexpr Uint32 end_chunk = 0x49454E44;  // "IEND"
  constexpr Sint64 chunk_frame = 12;         // length, type and checksum
  for (Sint64 at = png_signature_size; at + chunk_frame <= size;) {
    SDL_RWseek(file, at, RW_SEEK_SET);
    const Sint64 length = SDL_ReadBE32(file);
    const Uint32 type = SDL_ReadBE32(file);
    at += chunk_frame + length;
    if (at > size) return true;
    if (type == end_chunk) return false;
  }
  return true;
}

// True when every pixel of a 32-bit surface with alpha is fully opaque.
bool every_pixel_opaque(const SDL_Surface& surface) {
  const Uint32 alpha = surface.format->Amask;
  const auto* rows = static_cast<const Uint8*>(surface.pixels);
  for (int y = 0; y < surface.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(rows + y * surface.pitch);
    for (int x = 0; x < surface.w; ++x) {
      if ((row[x] & alpha) != alpha) return false;
    }
  }
  return true;
}

}  // namespace

void keep_pictures_in(Uint32 format) { pictures_format = format; }

Uint32 picture_format() { return pictures_format; }

void limit_pictures_to(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) fail_with_sdl_error("SDL_GetRendererInfo");
  // A renderer that gives no largest texture has none.
  const auto bound = [](int largest) {
    return largest > 0 ? std::min(largest, largest_picture_side) : largest_picture_side;
  };
  picture_bound = {bound(info.max_texture_width), bound(info.max_texture_height)};
}

void check_picture_bound(const std::string& name, const std::string& what, Sint64 width, Sint64 height) {
  if (width <= picture_bound.x && height <= picture_bound.y) return;
  throw GameError(name + ": " + what + " is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, larger than the " + std::to_string(picture_bound.x) + " x " +
                  std::to_string(picture_bound.y) + " allowed");
}

Image read_image(SDL_RWops* file, const std::string& name) {
  SDL_RWseek(file, 0, RW_SEEK_SET);
  if (!starts_as_png(file)) throw GameError(name + ": not a PNG picture");
  check_declared_size(file, name);
  if (png_cut_short(file)) throw GameError(name + ": the picture file is cut short");
  SDL_RWseek(file, 0, RW_SEEK_SET);
  SurfacePtr loaded(IMG_LoadTyped_RW(file, 0, "PNG"));
  if (!loaded) fail_with_sdl_error(name);
  // One pixel format for every picture, the one textures are made from, so
  // that nothing is converted when it is drawn.
  SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded.get(), pictures_format, 0));
  if (!converted) fail_with_sdl_error(name);
  // An opaque picture (the field) is drawn without blending, which gives the
  // same pixels for less work; its texture takes the surface's blend mode.
  const bool opaque = (loaded->format->Amask == 0 && !SDL_HasColorKey(loaded.get())) || every_pixel_opaque(*converted);
  SDL_SetSurfaceBlendMode(converted.get(), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return Image(std::move(converted));
}

Image load_image(const std::string& path) {
  // One opening of the file serves the checks and the decoding.
  const FilePtr file = open_for_reading(path);
  return read_image(file.get(), path);
}

std::vector<Image> load_frames(const std::string& folder, int count) {
  // One after another on the game's thread: decoding on threads of their own
  // left each thread's allocator arena holding memory, and resident memory
  // grew with every sprite made.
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
