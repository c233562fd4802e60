// Bytes read as the field picture, then drawn as the field scrolls: at the
// top of its cycle, halfway and at its end.
#include "game.h"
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
    const Image field = read_image(file.get(), "Assets/Field.png");
    for (const int scroll : {-750, -376, 0}) draw_field(fuzz_screen(), field, scroll);
  } catch (const GameError&) {
    // A refusal with its one line is the game's answer to bad bytes.
  }
  return 0;
}
