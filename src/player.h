// The mower the player steers along the bottom of the field.
#pragma once

#include "art_door.h"
#include "rules.h"
#include "sprite_base.h"

class Player final : public Sprite {
 public:
  // Loads frames 0 and 1 of the mower's folder through the door; the box is
  // frame 0's size, centred on (x, y).
  Player(int x, int y, const ArtDoor& art);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  static constexpr const char* frames_folder = "player";
  static constexpr int frame_count = 2;

  int angle = 0;
  bool move_left = false;
  bool move_right = false;
  int velocity = rules::mower_step;

 private:
  void steer();
};
