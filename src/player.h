// The mower the player steers along the bottom of the field.
#pragma once

#include <string>
#include <vector>

#include "art_door.h"
#include "sprite_base.h"

class Player final : public Sprite {
 public:
  // Loads frames 0 and 1 of <folder_name> through the door; the box is frame
  // 0's size, centred on (x, y).
  Player(int x, int y, std::string folder_name, const ArtDoor& art);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  static constexpr int mower_cooldown = 15;

  std::vector<Image> images;
  int index = 0;
  int counter = 0;
  int angle = 0;
  bool move_left = false;
  bool move_right = false;
  int velocity = 5;
  std::string folder;

 private:
  void steer();
};
