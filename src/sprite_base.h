// What every sprite is made of: a box, frames and their animation, and the
// groups that hold sprites.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "art_door.h"
#include "image.h"
#include "rect.h"

class GroupBase;

// Anything the game moves and draws: a box, the frames of one folder of the
// art shown in turn, a picture computed on each read, and one step per
// frame. Sprites know nothing of the game.
class Sprite {
 public:
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;
  virtual ~Sprite() = default;

  [[nodiscard]] virtual TurnedImage image() const = 0;
  virtual void update() = 0;

  // Leaves every group at once; the sprite lives on while anything holds it.
  void kill();
  [[nodiscard]] bool alive() const { return !groups_.empty(); }

  // Reads the same frames again through `art`, in its picture set; the
  // animation goes on where it was.
  void reload_frames(const ArtDoor& art);

  Rect rect;
  std::string folder;          // the folder of its frames in the art
  std::vector<Image> images;   // its frames, in number order
  int index = 0;               // the frame shown
  int counter = 0;             // animation steps since the frame last changed

 protected:
  // Loads "<folder>/0.png" .. "<folder>/<frame_count - 1>.png" through the door.
  Sprite(std::string folder_name, int frame_count, const ArtDoor& art);

  // One animation step: adds `steps` to `counter`; once it passes `cooldown`
  // the counter restarts and the next frame shows, after the last the first.
  void advance_frame(int steps, int cooldown);
  [[nodiscard]] const Image& frame() const { return images[static_cast<std::size_t>(index)]; }

 private:
  friend class GroupBase;
  std::vector<GroupBase*> groups_;
};

// The membership bookkeeping shared by every kind of group, so that a sprite
// can leave all of its groups without knowing their kinds.
class GroupBase {
 public:
  GroupBase(const GroupBase&) = delete;
  GroupBase& operator=(const GroupBase&) = delete;

 protected:
  GroupBase() = default;
  virtual ~GroupBase() = default;

  void join(Sprite& sprite) { sprite.groups_.push_back(this); }
  void leave(Sprite& sprite) { std::erase(sprite.groups_, this); }

 private:
  friend class Sprite;
  virtual void drop(const Sprite& sprite) = 0;
};

// An ordered set of sprites. Passes run over a snapshot taken as they start,
// so sprites may be killed or added while one runs.
template <typename T>
class SpriteGroup final : public GroupBase {
 public:
  SpriteGroup() = default;
  SpriteGroup(const SpriteGroup& other) : GroupBase() {
    for (const auto& sprite : other.sprites_) add(sprite);
  }
  ~SpriteGroup() override {
    for (const auto& sprite : sprites_) leave(*sprite);
  }

  // Appends the sprite; one already held stays where it is.
  void add(std::shared_ptr<T> sprite) {
    if (contains(*sprite)) return;
    join(*sprite);
    sprites_.push_back(std::move(sprite));
  }
  void remove(T& sprite) {
    if (!contains(sprite)) return;
    leave(sprite);
    drop(sprite);
  }
  [[nodiscard]] bool contains(const T& sprite) const {
    // The iterator form: the browser's C++ library has no ranges::any_of.
    return std::any_of(sprites_.begin(), sprites_.end(), [&](const auto& held) { return held.get() == &sprite; });
  }
  [[nodiscard]] SpriteGroup copy() const { return SpriteGroup(*this); }
  [[nodiscard]] std::size_t size() const { return sprites_.size(); }
  [[nodiscard]] bool empty() const { return sprites_.empty(); }

  // The sprites in the order they were added, as they are now.
  [[nodiscard]] std::vector<std::shared_ptr<T>> snapshot() const { return sprites_; }

  void draw(SDL_Renderer* renderer) const {
    for (const auto& sprite : snapshot()) sprite->image().draw(renderer, sprite->rect.x, sprite->rect.y);
  }
  void update() const {
    for (const auto& sprite : snapshot()) sprite->update();
  }
  // The first sprite, in order, whose box overlaps the given sprite's box.
  [[nodiscard]] std::shared_ptr<T> first_overlapping(const Sprite& sprite) const {
    for (const auto& held : sprites_) {
      if (held->rect.overlaps(sprite.rect)) return held;
    }
    return nullptr;
  }

 private:
  void drop(const Sprite& sprite) override {
    std::erase_if(sprites_, [&](const auto& held) { return held.get() == &sprite; });
  }

  std::vector<std::shared_ptr<T>> sprites_;
};
