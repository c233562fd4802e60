#include "art_door.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr Sint64 png_signature_size = 8;

// Only PNG is decoded, so that the header read below is the only one a
// picture can have.
bool starts_as_png(SDL_RWops* file) {
  constexpr Uint8 signature[png_signature_size] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Uint8 start[png_signature_size] = {};
  return SDL_RWread(file, start, 1, sizeof start) == sizeof start && std::memcmp(start, signature, sizeof start) == 0;
}

// A PNG's first chunk is its header, which gives its size before any pixel;
// a picture larger than the bound, or one that is no whole number of logical
// pixels at its density, is refused there, before it is decoded.
void check_declared_size(SDL_RWops* file, const std::string& name, const PictureBound& bound, int density) {
  SDL_RWseek(file, png_signature_size + 4, RW_SEEK_SET);
  constexpr Uint32 header_chunk = 0x49484452;  // "IHDR"
  if (SDL_ReadBE32(file) != header_chunk) throw GameError(name + ": the picture file has no header");
  const Uint32 width = SDL_ReadBE32(file);
  const Uint32 height = SDL_ReadBE32(file);
  check_picture_bound(bound, name, "the picture", width, height);
  const auto whole = [density](Uint32 side) { return side % static_cast<Uint32>(density) == 0; };
  if (!whole(width) || !whole(height)) {
    throw GameError(name + ": the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, not a whole number of pixels at " + std::to_string(density) + " x");
  }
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

// FreeType opens a truncated font and draws what it still finds in it, so a
// font whose tables run past the end of its file is refused here. FreeType
// also opens other kinds of font, and other versions of this one, that this
// check cannot read: only a TrueType or OpenType font is opened at all.
void check_font_tables(SDL_RWops* file, const std::string& name) {
  const Sint64 size = SDL_RWsize(file);
  SDL_RWseek(file, 0, RW_SEEK_SET);
  const Uint32 version = SDL_ReadBE32(file);
  constexpr Uint32 truetype = 0x00010000;
  constexpr Uint32 apple_truetype = 0x74727565;  // "true"
  constexpr Uint32 opentype = 0x4F54544F;        // "OTTO"
  if (version != truetype && version != apple_truetype && version != opentype) {
    throw GameError(name + ": not a TrueType font");
  }
  const Sint64 tables = SDL_ReadBE16(file);
  constexpr Sint64 header_size = 12;
  constexpr Sint64 record_size = 16;
  bool whole = header_size + tables * record_size <= size;
  for (Sint64 table = 0; whole && table < tables; ++table) {
    SDL_RWseek(file, header_size + table * record_size + 8, RW_SEEK_SET);
    const Sint64 offset = SDL_ReadBE32(file);
    const Sint64 length = SDL_ReadBE32(file);
    whole = offset + length <= size;
  }
  if (!whole) throw GameError(name + ": the font file is cut short");
}

}  // namespace

FilePtr open_for_reading(const std::string& path) {
  FilePtr file(SDL_RWFromFile(path.c_str(), "rb"));
  if (!file) fail_with_sdl_error(path);
  return file;
}

PictureBound picture_bound_of(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) fail_with_sdl_error("SDL_GetRendererInfo");
  // A renderer that gives no largest texture has none.
  const auto bound = [](int largest) {
    return largest > 0 ? std::min(largest, largest_picture_side) : largest_picture_side;
  };
  return {bound(info.max_texture_width), bound(info.max_texture_height)};
}

void check_picture_bound(const PictureBound& bound, const std::string& name, const std::string& what, Sint64 width,
                         Sint64 height) {
  if (width <= bound.width && height <= bound.height) return;
  throw GameError(name + ": " + what + " is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels, larger than the " + std::to_string(bound.width) + " x " + std::to_string(bound.height) +
                  " allowed");
}

Image read_image(SDL_RWops* file, const std::string& name, const PictureBound& bound, PictureForm form) {
  SDL_RWseek(file, 0, RW_SEEK_SET);
  if (!starts_as_png(file)) throw GameError(name + ": not a PNG picture");
  check_declared_size(file, name, bound, form.density);
  if (png_cut_short(file)) throw GameError(name + ": the picture file is cut short");
  SDL_RWseek(file, 0, RW_SEEK_SET);
  SurfacePtr loaded(IMG_LoadTyped_RW(file, 0, "PNG"));
  if (!loaded) fail_with_sdl_error(name);
  // One pixel format for every picture, the one textures are made from, so
  // that nothing is converted when it is drawn.
  SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded.get(), form.format, 0));
  if (!converted) fail_with_sdl_error(name);
  // An opaque picture (the field) is drawn without blending, which gives the
  // same pixels for less work; its texture takes the surface's blend mode.
  const bool opaque = (loaded->format->Amask == 0 && !SDL_HasColorKey(loaded.get())) || every_pixel_opaque(*converted);
  SDL_SetSurfaceBlendMode(converted.get(), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return Image(std::move(converted), form.density);
}

Image load_image(const std::string& path, const PictureBound& bound, PictureForm form) {
  // One opening of the file serves the checks and the decoding.
  const FilePtr file = open_for_reading(path);
  return read_image(file.get(), path, bound, form);
}

Font open_font(FilePtr file, const std::string& name, int size, const PictureBound& bound, PictureForm form) {
  check_font_tables(file.get(), name);
  SDL_RWseek(file.get(), 0, RW_SEEK_SET);
  // The font reads its glyphs from the file as long as it lives, and closes
  // it, even when it fails to open.
  FontPtr opened(TTF_OpenFontRW(file.release(), 1, size * form.density));
  if (!opened) fail_with_sdl_error(name);
  return {std::move(opened), name, form, bound};
}

int picture_density_for(float scale) {
  // A hair of slack: a scale worked out from window sizes may land a
  // rounding step above a whole number.
  const auto needed = static_cast<int>(std::ceil(scale - 1e-3F));
  return std::clamp(needed, 1, densest_pictures);
}

std::string art_file_for(const std::string& name, int density) {
  const bool picture = name.ends_with(".png");
  if (density == 1 || !picture) return name;
  return std::to_string(density) + "x/" + name;
}

int picture_set_there(const std::string& folder, int wanted) {
  // Every set has a field: a set whose field is there is there.
  const auto there = [&folder](int density) {
    return FilePtr(SDL_RWFromFile((folder + "/" + art_file_for(field_file, density)).c_str(), "rb")) != nullptr;
  };
  for (int density = wanted; density >= 1; --density) {
    if (there(density)) return density;
  }
  return 0;
}

namespace {

float largest_scale_of(SDL_Renderer* renderer) {
  float scale_x = 1;
  float scale_y = 1;
  SDL_RenderGetScale(renderer, &scale_x, &scale_y);
  return std::max(scale_x, scale_y);
}

}  // namespace

ArtDoor::ArtDoor(SDL_Renderer* renderer, Uint32 format, std::string folder)
    : ArtDoor(at_density(renderer, picture_density_for(largest_scale_of(renderer)), format, std::move(folder))) {}

ArtDoor ArtDoor::at_density(SDL_Renderer* renderer, int wanted, Uint32 format, std::string folder) {
  const int there = picture_set_there(folder, wanted);
  ArtDoor door(there == 0 ? wanted : there, picture_bound_of(renderer), std::move(folder));
  door.form_.format = format;
  return door;
}

ArtDoor::ArtDoor(int density, PictureBound bound, std::string folder)
    : folder_(std::move(folder)), form_{density}, bound_(bound) {}

std::string frame_file(const std::string& folder, int number) { return folder + "/" + std::to_string(number) + ".png"; }

std::string ArtDoor::path_of(const std::string& name) const {
  return folder_ + "/" + art_file_for(name, form_.density);
}

Image ArtDoor::picture(const std::string& name) const { return load_image(path_of(name), bound_, form_); }

std::vector<Image> ArtDoor::frames(const std::string& folder, int count) const {
  // One after another on the game's thread: decoding on threads of their own
  // left each thread's allocator arena holding memory, and resident memory
  // grew with every sprite made.
  std::vector<Image> loaded;
  loaded.reserve(static_cast<std::size_t>(count));
  for (int number = 0; number < count; ++number) {
    loaded.push_back(picture(frame_file(folder, number)));
  }
  return loaded;
}

Font ArtDoor::font(const std::string& name, int size) const {
  const std::string path = path_of(name);
  return open_font(open_for_reading(path), path, size, bound_, form_);
}

Image ArtDoor::plain(int width, int height, SDL_Color colour) const {
  const int density = form_.density;
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width * density, height * density, 32, form_.format));
  if (!surface) fail_with_sdl_error("SDL_CreateRGBSurfaceWithFormat");
  if (SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, colour.r, colour.g, colour.b)) != 0) {
    fail_with_sdl_error("SDL_FillRect");
  }
  SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_NONE);
  return Image(std::move(surface), density);
}
