#include "enemy.h"

#include <string>

#include "rules.h"

const ObstacleKind& obstacle_kind_named(std::string_view folder) {
  for (const auto& kind : obstacle_kinds) {
    if (folder == kind.folder) return kind;
  }
  throw GameError("no kind of obstacle is named \"" + std::string(folder) + "\"");
}

Enemy::Enemy(int x, int y, const ObstacleKind& obstacle_kind, const ArtDoor& art)
    : Sprite(obstacle_kind.folder, obstacle_kind.image_length, art), kind(obstacle_kind) {
  rect = {x, y, images.front().width(), images.front().height()};
}

TurnedImage Enemy::image() const { return {frame(), 0}; }

void Enemy::update() {
  advance_frame(rules::enemy_animation_steps, rules::enemy_cooldown);
  rect.y += kind.fall_speed;
}
