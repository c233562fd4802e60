// An obstacle falling down the field: a log, or an ent that walks as it falls.
#pragma once

#include <string>
#include <vector>

#include "art_door.h"
#include "sprite_base.h"

class Enemy final : public Sprite {
 public:
  // Loads the kind's frames of <folder_name> through the door; the box is
  // frame 0's size with its top-left corner at (x, y).
  Enemy(int x, int y, std::string folder_name, const ArtDoor& art);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  static constexpr int enemy_cooldown = 15;

  std::vector<Image> images;
  int index = 0;
  int counter = 0;
  std::string folder;  // the kind: "log" or "ent"
  int image_length;
};
