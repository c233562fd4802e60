#include "minigame.h"

#include <utility>

Arrow::Arrow(int x, int y, Direction pointing, const ArtDoor& art, std::string folder_name)
    : Sprite(std::move(folder_name), frame_count, art), direction(pointing), angle(90 * number_of(pointing)) {
  const TurnedImage turned = image();
  rect = {x, y, turned.width(), turned.height()};
}

TurnedImage Arrow::image() const { return {frame(), angle}; }

// The floor is tested before moving, so an arrow may come to rest a little past it.
void Arrow::update() {
  if (rect.y < floor) rect.y += velocity;
  advance_frame(1, arrow_cooldown);
}
