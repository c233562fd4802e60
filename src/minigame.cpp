#include "minigame.h"

Arrow::Arrow(int x, int y, Direction pointing, const ArtDoor& art)
    : Sprite(frames_folder, frame_count, art), direction(pointing), angle(90 * number_of(pointing)) {
  const TurnedImage turned = image();
  rect = {x, y, turned.width(), turned.height()};
}

TurnedImage Arrow::image() const { return {frame(), angle}; }

// The floor is tested before moving, so an arrow may come to rest a little past it.
void Arrow::update() {
  if (rect.y < rules::floor) rect.y += velocity;
  advance_frame(1, rules::arrow_cooldown);
}
