// The renderer the game draws with: on a display whose only OpenGL is a
// software rasterizer (Xvfb's is Mesa's llvmpipe, and weston's clients'),
// SDL's software renderer presenting without GL: into the window's
// framebuffer on X11, and on Wayland, where SDL 2 has none, into memory
// shared with the compositor; a renderer named in SDL_RENDER_DRIVER, or a
// framebuffer setting in the environment, stays SDL's to honour.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game_process.h"
#include "wayland_desktops.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

struct ChoiceCase {
  std::string name;
  std::vector<std::string> environment;
  std::string renderer;     // the renderer chosen
  std::string framebuffer;  // SDL_FRAMEBUFFER_ACCELERATION as SDL reads it
  std::string presenter;    // what hands the frame over
  int wayland_scale = 0;    // on weston at this scale; 0: on X11
};

void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }

class RendererChoice : public XvfbTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(RendererChoice, OnASoftwareOpenGlIsSdlsSoftwareRendererUnlessOneIsNamed) {
  const ChoiceCase& c = GetParam();
  std::optional<WestonServer> weston;
  std::vector<std::string> environment = c.environment;
  if (c.wayland_scale != 0) {
    weston.emplace(c.wayland_scale);
    const auto own = weston->environment();
    environment.insert(environment.end(), own.begin(), own.end());
    // SDL 2.26's Wayland driver and Debian 12's libdecor keep allocations
    // of their start-up to the end of the process, whose stacks pass
    // through libwayland's dispatch as the game's own listeners' do, so no
    // suppression could name them alone: the probe's leaks are checked on
    // X11.
    environment.emplace_back("LSAN_OPTIONS=detect_leaks=0");
  }
  GameProcess probe({.executable = build_directory() / "renderer_probe", .environment = environment,
                     .runtime_directory = !weston, .display = weston ? weston->x_display() : display()});
  const auto status = probe.wait_for_exit(20s);
  ASSERT_TRUE(status && status->exited_with(0)) << describe(probe);
  const auto lines = probe.output_lines();
  ASSERT_EQ(lines.size(), 4U) << describe(probe);
  ASSERT_TRUE(lines[0].find("llvmpipe") != std::string::npos || lines[0].find("softpipe") != std::string::npos)
      << "this display's OpenGL is " << lines[0] << ", not a software rasterizer";
  EXPECT_EQ(lines[1], c.renderer) << describe(probe);
  EXPECT_EQ(lines[2], c.framebuffer) << describe(probe);
  EXPECT_EQ(lines[3], c.presenter) << describe(probe);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RendererChoice,
    testing::Values(ChoiceCase{"NoneSet", {}, "software", "0", "the renderer"},
                    ChoiceCase{"OpenGlNamed", {"SDL_RENDER_DRIVER=opengl"}, "opengl", "unset", "the renderer"},
                    ChoiceCase{"SoftwareNamed", {"SDL_RENDER_DRIVER=software"}, "software", "unset", "the renderer"},
                    ChoiceCase{"FramebufferSet", {"SDL_FRAMEBUFFER_ACCELERATION=1"}, "software", "1", "the renderer"},
                    ChoiceCase{"WaylandNoneSet", {}, "software", "unset", "shared memory", 1},
                    ChoiceCase{"WaylandAt2xNoneSet", {}, "software", "unset", "shared memory", 2},
                    ChoiceCase{"WaylandOpenGlNamed", {"SDL_RENDER_DRIVER=opengl"}, "opengl", "unset", "the renderer",
                               1}),
    [](const testing::TestParamInfo<ChoiceCase>& row) { return row.param.name; });

}  // namespace
}  // namespace e2e
