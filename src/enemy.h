// An obstacle falling down the field: a log, or an ent that walks as it falls.
#pragma once

#include "art_door.h"
#include "obstacle_kinds.h"
#include "sprite_base.h"

class Enemy final : public Sprite {
 public:
  // Loads the kind's frames through the door; the box is frame 0's size with
  // its top-left corner at (x, y).
  Enemy(int x, int y, const ObstacleKind& obstacle_kind, const ArtDoor& art);

  [[nodiscard]] TurnedImage image() const override;
  void update() override;

  const ObstacleKind& kind;  // its row of the kinds; `folder` and `image_length` are the kind's
};
