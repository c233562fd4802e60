#include "sprite_base.h"

#include <utility>

Sprite::Sprite(std::string folder_name, int frame_count, const ArtDoor& art)
    : folder(std::move(folder_name)), images(art.frames(folder, frame_count)) {}

void Sprite::reload_frames(const ArtDoor& art) { images = art.frames(folder, static_cast<int>(images.size())); }

void Sprite::advance_frame(int steps, int cooldown) {
  counter += steps;
  if (counter > cooldown) {
    counter = 0;
    if (static_cast<std::size_t>(++index) >= images.size()) index = 0;
  }
}

void Sprite::kill() {
  // Dropping the last hold may free this sprite, so nothing of it is touched
  // after the groups have let go.
  const auto groups = std::exchange(groups_, {});
  for (GroupBase* group : groups) group->drop(*this);
}
