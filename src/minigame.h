// One arrow of the stack in the strip on the left.
#pragma once

#include "art_door.h"
#include "direction.h"
#include "rules.h"
#include "sprite_base.h"

class Arrow final : public Sprite {
 public:
  // Loads frames 0 and 1 of the arrows' folder through the door, drawn
  // pointing up; the box is frame 0 turned to point `pointing`, top-left
  // corner at (x, y).
  Arrow(int x, int y, Direction pointing, const ArtDoor& art);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  static constexpr const char* frames_folder = "arrows";
  static constexpr int frame_count = 2;

  Direction direction;
  int angle;
  int velocity = rules::sinking_speed;  // set by the arrow stack
};
