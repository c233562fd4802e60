// The renderer the game draws with: on a display whose only OpenGL is a
// software rasterizer (Xvfb's is Mesa's llvmpipe), SDL's software renderer
// presenting without GL; a renderer named in SDL_RENDER_DRIVER, or a
// framebuffer setting in the environment, stays SDL's to honour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

struct ChoiceCase {
  std::string name;
  std::vector<std::string> environment;
  std::string renderer;     // the renderer chosen
  std::string framebuffer;  // SDL_FRAMEBUFFER_ACCELERATION as SDL reads it
};

void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }

class RendererChoice : public XvfbTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(RendererChoice, OnASoftwareOpenGlIsSdlsSoftwareRendererUnlessOneIsNamed) {
  const ChoiceCase& c = GetParam();
  GameProcess probe({.executable = build_directory() / "renderer_probe", .environment = c.environment,
                     .display = display()});
  const auto status = probe.wait_for_exit(20s);
  ASSERT_TRUE(status && status->exited_with(0)) << describe(probe);
  const auto lines = probe.output_lines();
  ASSERT_EQ(lines.size(), 3U) << describe(probe);
  ASSERT_TRUE(lines[0].find("llvmpipe") != std::string::npos || lines[0].find("softpipe") != std::string::npos)
      << "this display's OpenGL is " << lines[0] << ", not a software rasterizer";
  EXPECT_EQ(lines[1], c.renderer) << describe(probe);
  EXPECT_EQ(lines[2], c.framebuffer) << describe(probe);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RendererChoice,
    testing::Values(ChoiceCase{"NoneSet", {}, "software", "0"},
                    ChoiceCase{"OpenGlNamed", {"SDL_RENDER_DRIVER=opengl"}, "opengl", "unset"},
                    ChoiceCase{"SoftwareNamed", {"SDL_RENDER_DRIVER=software"}, "software", "unset"},
                    ChoiceCase{"FramebufferSet", {"SDL_FRAMEBUFFER_ACCELERATION=1"}, "software", "1"}),
    [](const testing::TestParamInfo<ChoiceCase>& row) { return row.param.name; });

}  // namespace
}  // namespace e2e
