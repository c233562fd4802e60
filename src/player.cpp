#include "player.h"

namespace {
constexpr int steering_top = 605;  // the mower lifts while it steers
constexpr int idle_top = 615;
constexpr int left_bound = 60;
constexpr int right_bound = 500;
constexpr int tilt = 30;
}  // namespace

Player::Player(int x, int y, const ArtDoor& art) : Sprite(frames_folder, frame_count, art) {
  rect.width = images.front().width();
  rect.height = images.front().height();
  rect.centre_on(x, y);
}

TurnedImage Player::image() const { return {frame(), angle}; }

void Player::update() {
  advance_frame(1, mower_cooldown);
  steer();
}

// Holding both keys runs both branches: the box stays put and the right tilt wins.
void Player::steer() {
  if (move_left) {
    angle = tilt;
    rect.y = steering_top;
    if (rect.x > left_bound) rect.x -= velocity;
  }
  if (move_right) {
    angle = -tilt;
    rect.y = steering_top;
    if (rect.x < right_bound) rect.x += velocity;
  }
  if (!move_left && !move_right) {
    angle = 0;
    rect.y = idle_top;
  }
}
