// Which OpenGL renderers draw on the CPU, by the names OpenGL gives them:
// only those make the desktop game choose SDL's software renderer; and the
// game's logical pixels over an output of any size.
#include <gtest/gtest.h>

#include "frame_picture.h"
#include "startup.h"

namespace {

TEST(RendererChoice, OnlyMesasSoftwareRasterizersCountAsSoftware) {
  struct Case {
    const char* name;
    bool software;
  };
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                        Case{"Software Rasterizer", true}, Case{"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
                        Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
                        Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false}, Case{"virgl", false}, Case{"", false}}) {
    EXPECT_EQ(is_software_rasterizer(c.name), c.software) << c.name;
  }
}

// The pixels of `picture` left as they were (black) by a fill of the whole
// logical 600 x 750, in the rows and the columns outside it.
struct Untouched {
  int columns = 0;
  int rows = 0;
};

Untouched untouched_by_a_whole_fill(int width, int height) {
  const SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  const RendererPtr renderer = software_renderer_on(picture.get());
  fill_output_with_logical_pixels(renderer.get());
  SDL_SetRenderDrawColor(renderer.get(), 255, 255, 255, 255);
  const SDL_Rect whole{0, 0, 600, 750};
  SDL_RenderFillRect(renderer.get(), &whole);
  SDL_RenderPresent(renderer.get());
  const auto black = [&](int x, int y) {
    return static_cast<const Uint32*>(picture->pixels)[y * picture->pitch / 4 + x] == 0;
  };
  Untouched left;
  for (int x = 0; x < width; ++x) left.columns += black(x, height / 2) ? 1 : 0;
  for (int y = 0; y < height; ++y) left.rows += black(width / 2, y) ? 1 : 0;
  return left;
}

TEST(LogicalPixels, FillAnOutputOf600By750ToWithinAPixelAndLetterboxAnyOther) {
  struct Case {
    int width;
    int height;
    Untouched expected;
  };
  for (const Case& c : {Case{600, 750, {0, 0}}, Case{900, 1125, {0, 0}}, Case{1050, 1313, {0, 0}},
                        Case{1200, 1500, {0, 0}}, Case{1600, 1400, {1600 - 1120, 0}}, Case{600, 1000, {0, 250}}}) {
    const Untouched left = untouched_by_a_whole_fill(c.width, c.height);
    EXPECT_EQ(left.columns, c.expected.columns) << c.width << " x " << c.height;
    EXPECT_EQ(left.rows, c.expected.rows) << c.width << " x " << c.height;
  }
}

}  // namespace
