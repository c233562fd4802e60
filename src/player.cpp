#include "player.h"

Player::Player(int x, int y, const ArtDoor& art) : Sprite(frames_folder, frame_count, art) {
  rect.width = images.front().width();
  rect.height = images.front().height();
  rect.centre_on(x, y);
}

TurnedImage Player::image() const { return {frame(), angle}; }

void Player::update() {
  advance_frame(1, rules::mower_cooldown);
  steer();
}

// Holding both keys runs both branches: the box stays put and the right tilt wins.
void Player::steer() {
  if (move_left) {
    angle = rules::tilt;
    rect.y = rules::steering_top;
    if (rect.x > rules::left_bound) rect.x -= velocity;
  }
  if (move_right) {
    angle = -rules::tilt;
    rect.y = rules::steering_top;
    if (rect.x < rules::right_bound) rect.x += velocity;
  }
  if (!move_left && !move_right) {
    angle = 0;
    rect.y = rules::idle_top;
  }
}
