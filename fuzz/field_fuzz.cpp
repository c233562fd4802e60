// Bytes read as the field picture, then drawn as the field scrolls: at the
// top of its cycle, halfway and at its end.
#include "game.h"
#include "target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_and_draw_picture(data, size, "Assets/Field.png", [](const Image& field) {
    for (const int scroll : {-750, -376, 0}) draw_field(fuzz_screen(), field, scroll);
  });
  return 0;
}
