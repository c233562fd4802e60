// A rectangle of whole logical pixels: the sprites' boxes, and the parts of
// a picture drawn.
#pragma once

// y grows downwards and is the top edge.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // Rectangles that only touch along an edge do not overlap.
  [[nodiscard]] bool overlaps(const Rect& other) const {
    return x < other.x + other.width && other.x < x + width &&
           y < other.y + other.height && other.y < y + height;
  }
  // Puts the corner at (cx - width / 2, cy - height / 2), halves truncated.
  void centre_on(int cx, int cy) {
    x = cx - width / 2;
    y = cy - height / 2;
  }
  bool operator==(const Rect&) const = default;
};
