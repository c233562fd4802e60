// Which OpenGL renderers draw on the CPU, by the names OpenGL gives them:
// only those make the desktop game choose SDL's software renderer.
#include <gtest/gtest.h>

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

}  // namespace
