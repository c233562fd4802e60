// One arrow of the stack in the strip on the left.
#pragma once

#include <string>
#include <vector>

#include "art_door.h"
#include "sprite_base.h"

class Arrow final : public Sprite {
 public:
  // Loads frames 0 and 1 of <folder_name> through the door, drawn pointing
  // up; the box is frame 0 turned by 90 x pointing, top-left corner at (x, y).
  Arrow(int x, int y, int pointing, std::string folder_name, const ArtDoor& art);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  static constexpr int arrow_cooldown = 15;
  static constexpr int floor = 670;  // an arrow stops once its top edge reaches it

  int direction;  // 1 left, 2 down, 3 right, 4 up
  int angle;
  std::vector<Image> images;
  int index = 0;
  int counter = 0;
  std::string folder;
  int velocity = 5;  // set by the arrow stack
};
