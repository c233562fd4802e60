// One arrow of the stack in the strip on the left.
#pragma once

#include "art_door.h"
#include "direction.h"
#include "sprite_base.h"

class Arrow final : public Sprite {
 public:
  // Loads frames 0 and 1 of `folder_name` through the door, drawn pointing
  // up; the box is frame 0 turned to point `pointing`, top-left corner at
  // (x, y).
  Arrow(int x, int y, Direction pointing, const ArtDoor& art, std::string folder_name = frames_folder);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  static constexpr const char* frames_folder = "arrows";
  static constexpr int frame_count = 2;
  static constexpr int arrow_cooldown = 15;
  static constexpr int floor = 670;  // an arrow stops once its top edge reaches it

  Direction direction;
  int angle;
  int velocity = 5;  // set by the arrow stack
};
