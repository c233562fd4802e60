#include "rect.h"

#include <gtest/gtest.h>

namespace {

struct OverlapCase {
  Rect a;
  Rect b;
  bool overlap;
};

TEST(Rect, OverlapIsStrictAndSymmetric) {
  const OverlapCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true},     // corners overlap
      {{0, 0, 10, 10}, {10, 0, 10, 10}, false},   // touching left-right edge
      {{0, 0, 10, 10}, {0, 10, 10, 10}, false},   // touching top-bottom edge
      {{0, 0, 10, 10}, {9, 9, 10, 10}, true},     // one pixel in common
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},       // inside
      {{0, 0, 10, 10}, {20, 20, 5, 5}, false},    // apart
      {{0, 0, 10, 10}, {-5, 3, 30, 2}, true},     // a bar across
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << c.b.x << "," << c.b.y;
    EXPECT_EQ(c.b.overlaps(c.a), c.overlap) << c.b.x << "," << c.b.y;
  }
}

TEST(Rect, CentringTruncatesTheHalves) {
  struct Case {
    int width, height, cx, cy, x, y;
  };
  for (const auto& c : {Case{70, 100, 300, 615, 265, 565}, Case{71, 33, 300, 37, 265, 21},
                        Case{1, 1, 0, 0, 0, 0}}) {
    Rect r{0, 0, c.width, c.height};
    r.centre_on(c.cx, c.cy);
    EXPECT_EQ(r, (Rect{c.x, c.y, c.width, c.height}));
  }
}

}  // namespace
