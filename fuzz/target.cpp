#include "target.h"

#include <zlib.h>

#include "frame_picture.h"
#include "game.h"

namespace {

std::uint32_t read_big_endian(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

}  // namespace

SDL_Renderer* fuzz_screen() {
  static const SurfacePtr picture = frame_picture(default_picture_format);
  static const RendererPtr renderer = software_renderer_on(picture.get());
  return renderer.get();
}

const PictureBound& fuzz_bound() {
  static const PictureBound bound = picture_bound_of(fuzz_screen());
  return bound;
}

std::vector<std::uint8_t> with_checksums_mended(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  constexpr std::size_t signature = 8;
  constexpr std::size_t frame = 12;  // length, type and checksum
  for (std::size_t at = signature; at + frame <= bytes.size();) {
    const std::size_t length = read_big_endian(&bytes[at]);
    if (length > bytes.size() - at - frame) break;
    const std::size_t checked = at + 4;
    const auto sum = static_cast<std::uint32_t>(crc32(0, &bytes[checked], static_cast<uInt>(4 + length)));
    for (std::size_t i = 0; i < 4; ++i) {
      bytes[checked + 4 + length + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    }
    at += frame + length;
  }
  return bytes;
}

FilePtr file_over(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return nullptr;
  FilePtr file(SDL_RWFromConstMem(data, static_cast<int>(size)));
  if (!file) fail_with_sdl_error("SDL_RWFromConstMem");
  return file;
}

void read_and_draw_picture(const std::uint8_t* data, std::size_t size, const std::string& name,
                           const std::function<void(const Image&)>& draw) {
  const auto bytes = with_checksums_mended(data, size);
  const FilePtr file = file_over(bytes.data(), bytes.size());
  if (!file) return;
  try {
    draw(read_image(file.get(), name, fuzz_bound()));
  } catch (const GameError&) {
  }
}
