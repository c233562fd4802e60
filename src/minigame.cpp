#include "minigame.h"

#include <utility>

Arrow::Arrow(int x, int y, int pointing, std::string folder_name, const ArtDoor& art)
    : direction(pointing),
      angle(90 * pointing),
      images(art.frames(folder_name, 2)),
      folder(std::move(folder_name)) {
  const TurnedImage turned = image();
  rect = {x, y, turned.width(), turned.height()};
}

TurnedImage Arrow::image() const { return {images[static_cast<std::size_t>(index)], angle}; }

// The floor is tested before moving, so an arrow may come to rest a little past it.
void Arrow::update() {
  if (rect.y < floor) rect.y += velocity;
  advance_frame(counter, index, 1, arrow_cooldown, images.size());
}
