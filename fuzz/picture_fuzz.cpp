// Bytes read as a sprite's frame, then drawn as sprites draw their frames:
// upright, tilted as the mower steers, and at each quarter turn of an arrow,
// in the middle of the screen and partly off its top-left corner.
#include "sprite_base.h"
#include "target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  limit_pictures_to(fuzz_screen());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = with_checksums_mended(data, size);
  const FilePtr file = file_over(bytes.data(), bytes.size());
  if (!file) return 0;
  try {
    const Image frame = read_image(file.get(), "frame.png");
    for (const int angle : {0, 30, -30, 90, 180, 270, 360}) {
      const TurnedImage turned(frame, angle);
      turned.draw(fuzz_screen(), 265, 565);
      turned.draw(fuzz_screen(), -turned.width() / 2, -turned.height() / 2);
    }
  } catch (const GameError&) {
    // A refusal with its one line is the game's answer to bad bytes.
  }
  return 0;
}
