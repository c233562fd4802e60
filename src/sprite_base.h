// The pieces every sprite is made of: rectangles, pictures, sprites and the
// groups that hold them.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A failure of the media layer or of an asset: the game cannot go on. The
// message is one line naming the file or the call, with SDL's own error.
class GameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a GameError for `what` with SDL's current error appended.
[[noreturn]] void fail_with_sdl_error(const std::string& what);

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct FileCloser {
  void operator()(SDL_RWops* file) const { SDL_RWclose(file); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using FilePtr = std::unique_ptr<SDL_RWops, FileCloser>;

// A rectangle of whole pixels; y grows downwards and is the top edge.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // Rectangles that only touch along an edge do not overlap.
  [[nodiscard]] bool overlaps(const Rect& other) const {
    return x < other.x + other.width && other.x < x + width &&
           y < other.y + other.height && other.y < y + height;
  }
  // Puts the corner at (cx - width / 2, cy - height / 2), halves truncated.
  void centre_on(int cx, int cy) {
    x = cx - width / 2;
    y = cy - height / 2;
  }
  bool operator==(const Rect&) const = default;
};

// A picture with its transparency, at a density of one or more of its pixels
// to a logical pixel: its width and height are logical, as the rules read
// them, and its pixels are the density times as many each way. The
// renderer's copy of it is made the first time it is drawn and kept with the
// picture, so a picture draws on one renderer only and must not outlive it.
class Image {
 public:
  explicit Image(SurfacePtr surface, int density = 1);

  [[nodiscard]] int width() const { return surface_->w / density_; }
  [[nodiscard]] int height() const { return surface_->h / density_; }
  [[nodiscard]] SDL_Surface* surface() const { return surface_.get(); }
  // The picture's own pixels under a box of logical pixels.
  [[nodiscard]] SDL_Rect pixels_under(const Rect& box) const;
  // The picture as the renderer holds it, made on the first draw, filtered
  // for the renderer's scale now.
  SDL_Texture* texture(SDL_Renderer* renderer) const;
  // The picture turned by `quarters` (1 to 3) quarter turns counter-clockwise,
  // its pixels rearranged on the first call for that turn into a texture kept
  // with the picture.
  SDL_Texture* quarter_turned(SDL_Renderer* renderer, int quarters) const;

 private:
  SurfacePtr surface_;
  int density_;
  mutable TexturePtr texture_;
  mutable std::array<TexturePtr, 3> turned_;
};

// Filters a texture of pictures at `density` for the renderer's scale: a copy
// pixel for pixel where the scale is the density, smoothed where it is not.
// Asked on every draw, so that a scale that changes (a window moved to a
// screen of another density, a page zoomed) is followed at once.
void filter_for_scale(SDL_Renderer* renderer, SDL_Texture* texture, int density);

// The pixel format every picture is converted to once, as it is loaded:
// ARGB8888 unless the front end chose another before the first load. The
// frame is best drawn in the same format, so that pictures are copied or
// blended, never converted, as they are drawn.
void keep_pictures_in(Uint32 format);
Uint32 picture_format();

// A frame turned counter-clockwise by `angle` degrees about its centre into
// the smallest upright box that holds it, the uncovered corners transparent.
// Nothing is stored: the renderer turns the frame as it draws it.
class TurnedImage {
 public:
  TurnedImage(const Image& frame, int angle);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // Draws with the turned picture's top-left corner at (x, y).
  void draw(SDL_Renderer* renderer, int x, int y) const;

 private:
  const Image* frame_;
  int angle_;
  int width_;
  int height_;
};

class GroupBase;

// One animation step: adds `steps` to `counter`; once it passes `cooldown`
// the counter restarts and `index` moves to the next of `frame_count` frames.
void advance_frame(int& counter, int& index, int steps, int cooldown, std::size_t frame_count);

// Anything the game moves and draws: a box, a picture computed on each read,
// and one step per frame. Sprites know nothing of the game.
class Sprite {
 public:
  Sprite() = default;
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;
  virtual ~Sprite() = default;

  [[nodiscard]] virtual TurnedImage image() const = 0;
  virtual void update() = 0;

  // Leaves every group at once; the sprite lives on while anything holds it.
  void kill();
  [[nodiscard]] bool alive() const { return !groups_.empty(); }

  Rect rect;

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
