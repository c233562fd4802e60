#include "enemy.h"

#include <utility>

namespace {
constexpr int fall_speed = 5;

int frame_count_of(const std::string& folder_name) { return folder_name == "ent" ? 4 : 1; }
}  // namespace

Enemy::Enemy(int x, int y, std::string folder_name, const ArtDoor& art)
    : images(art.frames(folder_name, frame_count_of(folder_name))),
      folder(std::move(folder_name)),
      image_length(static_cast<int>(images.size())) {
  rect = {x, y, images.front().width(), images.front().height()};
}

TurnedImage Enemy::image() const { return {images[static_cast<std::size_t>(index)], 0}; }

// An obstacle animates twice as fast as the mower: two counter steps a frame.
void Enemy::update() {
  advance_frame(counter, index, 2, enemy_cooldown, images.size());
  rect.y += fall_speed;
}
