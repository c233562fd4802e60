// An X11 desktop's scale, read from its settings as the game's window is
// opened: GDK_SCALE over Xft.dpi, and 1 where they say nothing usable.
#include <gtest/gtest.h>

#include "scale_settings.h"

namespace {

TEST(X11DesktopScale, IsGdkScaleElseXftDpiOver96HeldToOneToFour) {
  const char* const resources_at_192 = "Xcursor.size:\t24\nXft.dpi:\t192\nXft.antialias:\t1\n";
  struct Case {
    const char* gdk_scale;
    const char* resources;
    double scale;
  };
  for (const Case& c : {
           Case{nullptr, nullptr, 1},                     // neither set
           Case{nullptr, "", 1},                          // an empty resource manager
           Case{nullptr, "Xcursor.size:\t24\n", 1},       // no Xft.dpi in it
           Case{nullptr, resources_at_192, 2},            // among other resources
           Case{nullptr, "Xft.dpi:\t96", 1},              // the last line, with no line end
           Case{nullptr, "Xft.dpi: 144\r\n", 1.5},        // spaced, with a Windows line end
           Case{nullptr, "Xft.dpi:\t120\n", 1.25},        //
           Case{nullptr, "Xft.dpi:\t72\n", 1},            // below 96: never smaller than 1 x
           Case{nullptr, "Xft.dpi:\t9600\n", 4},          // a size no screen has
           Case{nullptr, "Xft.dpi:\tlarge\n", 1},         // garbage
           Case{nullptr, "Xft.dpi:\t192px\n", 1},         // a number with more after it
           Case{nullptr, "Xft.dpi:\t-192\n", 1},          //
           Case{nullptr, "Xft.dpi:\t\n", 1},              // no value
           Case{nullptr, "XXft.dpi:\t192\nXft.dpis:\t192\n", 1},  // only the name itself counts
           Case{nullptr, "Xft.dpi\t192\n", 1},            // no colon
           Case{"2", nullptr, 2},                         // GDK_SCALE alone
           Case{"2", "Xft.dpi:\t96\n", 2},                // GDK_SCALE wins
           Case{"1", resources_at_192, 1},                //
           Case{"", resources_at_192, 2},                 // set but empty: as unset
           Case{"two", resources_at_192, 2},              // garbage: as unset
           Case{"0", resources_at_192, 2},                //
           Case{"3", nullptr, 3},                         //
       }) {
    EXPECT_DOUBLE_EQ(x11_desktop_scale(c.gdk_scale, c.resources), c.scale)
        << "GDK_SCALE " << (c.gdk_scale ? c.gdk_scale : "unset") << ", resources "
        << (c.resources ? c.resources : "none");
  }
}

}  // namespace
