// Bytes read as a sprite's frame, then drawn as sprites draw their frames:
// upright, tilted as the mower steers, and at each quarter turn of an arrow,
// in the middle of the screen and partly off its top-left corner.
#include "sprite_base.h"
#include "target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_and_draw_picture(data, size, "frame.png", [](const Image& frame) {
    for (const int angle : {0, 30, -30, 90, 180, 270, 360}) {
      const TurnedImage turned(frame, angle);
      turned.draw(fuzz_screen(), 265, 565);
      turned.draw(fuzz_screen(), -turned.width() / 2, -turned.height() / 2);
    }
  });
  return 0;
}
