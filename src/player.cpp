#include "player.h"

#include <utility>

namespace {
constexpr int steering_top = 605;  // the mower lifts while it steers
constexpr int idle_top = 615;
constexpr int left_bound = 60;
constexpr int right_bound = 500;
constexpr int tilt = 30;
}  // namespace

Player::Player(int x, int y, std::string folder_name, const ArtDoor& art)
    : images(art.frames(folder_name, 2)), folder(std::move(folder_name)) {
  rect.width = images.front().width();
  rect.height = images.front().height();
  rect.centre_on(x, y);
}

TurnedImage Player::image() const { return {images[static_cast<std::size_t>(index)], angle}; }

void Player::update() {
  advance_frame(counter, index, 1, mower_cooldown, images.size());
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
