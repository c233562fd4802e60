// Linux: the window's wl_surface, from SDL, given buffers in memory shared
// with the compositor through libwayland-client.
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "frame_picture.h"
#include "image.h"
#include "media.h"
#include "shared_memory_screen.h"
#include "startup.h"

namespace {

using QueuePtr = std::unique_ptr<wl_event_queue, Freeing<wl_event_queue_destroy>>;
using DisplayWrapperPtr = std::unique_ptr<wl_display, Freeing<wl_proxy_wrapper_destroy>>;
using RegistryPtr = std::unique_ptr<wl_registry, Freeing<wl_registry_destroy>>;
using ShmPtr = std::unique_ptr<wl_shm, Freeing<wl_shm_destroy>>;
using PoolPtr = std::unique_ptr<wl_shm_pool, Freeing<wl_shm_pool_destroy>>;
using BufferPtr = std::unique_ptr<wl_buffer, Freeing<wl_buffer_destroy>>;

// A file in memory, of `size` bytes, mapped to be written: the memory the
// game shares with the compositor, with its one owner.
class SharedMemory {
 public:
  explicit SharedMemory(std::size_t size) : size_(size), fd_(memfd_create("mowlark-frames", MFD_CLOEXEC)) {
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) fail();
    memory_ = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory_ == MAP_FAILED) fail();
  }
  ~SharedMemory() { release(); }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::uint8_t* at(std::size_t offset) const { return static_cast<std::uint8_t*>(memory_) + offset; }

 private:
  [[noreturn]] void fail() {
    const std::string reason = std::strerror(errno);
    release();
    throw GameError("no memory to share with the compositor: " + reason);
  }
  void release() {
    if (memory_ != MAP_FAILED) munmap(memory_, size_);
    if (fd_ >= 0) close(fd_);
  }

  std::size_t size_;
  int fd_;
  void* memory_ = MAP_FAILED;
};

// The compositor's wl_shm, asked for on a queue of the game's own, so that
// neither its events nor its buffers' are dispatched by SDL's reading of
// the display, nor SDL's by the game's.
struct Connection {
  wl_display* display = nullptr;
  QueuePtr queue;
  DisplayWrapperPtr on_queue;
  RegistryPtr registry;
  ShmPtr shm;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
  auto& connection = *static_cast<Connection*>(data);
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !connection.shm) {
    connection.shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
  }
}
void on_global_gone(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
constexpr wl_registry_listener registry_listener{on_global, on_global_gone};

// Connected, or nothing where the compositor shares no memory.
std::unique_ptr<Connection> connect(wl_display* display) {
  auto connection = std::make_unique<Connection>();
  connection->display = display;
  connection->queue.reset(wl_display_create_queue(display));
  if (!connection->queue) return nullptr;
  connection->on_queue.reset(static_cast<wl_display*>(wl_proxy_create_wrapper(display)));
  if (!connection->on_queue) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(connection->on_queue.get()), connection->queue.get());
  connection->registry.reset(wl_display_get_registry(connection->on_queue.get()));
  if (!connection->registry) return nullptr;
  wl_registry_add_listener(connection->registry.get(), &registry_listener, connection.get());
  if (wl_display_roundtrip_queue(display, connection->queue.get()) < 0 || !connection->shm) return nullptr;
  return connection;
}

// Four bytes a pixel, in the picture format the game draws in: the
// compositor takes them as XRGB, so that the alpha SDL's blending leaves a
// little under opaque at sprites' edges shows nothing behind the window.
constexpr Uint32 frame_format = default_picture_format;
constexpr std::uint32_t shared_format = WL_SHM_FORMAT_XRGB8888;
constexpr int bytes_per_pixel = 4;

// A frame's worth of shared memory the compositor may hold until it says it
// has let go.
struct Buffer {
  BufferPtr handle;
  std::uint8_t* pixels = nullptr;
  bool held = false;  // by the compositor
};

void on_release(void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->held = false; }
constexpr wl_buffer_listener buffer_listener{on_release};

// The window's size in pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

PixelSize pixels_of(SDL_Window* window) {
  PixelSize size;
  SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
  return size;
}

// Three buffers of one size in one shared file: one the compositor shows,
// one it may not yet have let go of, and one drawn into.
class Buffers {
 public:
  static constexpr std::size_t count = 3;

  Buffers(wl_shm* shm, PixelSize size)
      : size_(size), stride_(size.width * bytes_per_pixel), memory_(frame_bytes() * count) {
    const PoolPtr pool(wl_shm_create_pool(shm, memory_.fd(), static_cast<std::int32_t>(memory_.size())));
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t offset = i * frame_bytes();
      buffers_[i].pixels = memory_.at(offset);
      buffers_[i].handle.reset(wl_shm_pool_create_buffer(pool.get(), static_cast<std::int32_t>(offset), size.width,
                                                         size.height, stride_, shared_format));
      wl_buffer_add_listener(buffers_[i].handle.get(), &buffer_listener, &buffers_[i]);
    }
  }

  [[nodiscard]] PixelSize size() const { return size_; }
  [[nodiscard]] int stride() const { return stride_; }
  Buffer& operator[](std::size_t i) { return buffers_[i]; }

 private:
  [[nodiscard]] std::size_t frame_bytes() const {
    return static_cast<std::size_t>(stride_) * static_cast<std::size_t>(size_.height);
  }

  PixelSize size_;
  int stride_;
  SharedMemory memory_;
  std::array<Buffer, count> buffers_;
};

class WaylandScreen final : public SharedMemoryScreen {
 public:
  WaylandScreen(SDL_Window* window, wl_surface* surface, std::unique_ptr<Connection> connection)
      : window_(window), surface_(surface), connection_(std::move(connection)) {
    refit();
  }

  [[nodiscard]] SDL_Renderer* renderer() const override { return renderer_.get(); }

  void show() override {
    // Releases already read from the display, by SDL's reading of it for
    // the game's events, are taken first.
    wl_display_dispatch_queue_pending(connection_->display, connection_->queue.get());
    const auto next = free_buffer();
    // Where the compositor holds every other buffer, this frame is not
    // shown, and the next is drawn over it: never into a buffer it reads.
    if (!next) return;
    Buffer& drawn = (*buffers_)[drawing_];
    wl_surface_attach(surface_, drawn.handle.get(), 0, 0);
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(surface_);
    wl_display_flush(connection_->display);
    drawn.held = true;
    retired_.reset();
    draw_into(*next);
  }

  // A window of no pixels (on its way out) keeps its buffers.
  [[nodiscard]] bool outgrown() const override {
    const PixelSize now = pixels_of(window_);
    return now.width > 0 && now.height > 0 && now != buffers_->size();
  }

  void refit() override {
    renderer_.reset();
    picture_.reset();
    // The buffers of the old size stay until a new one replaces the one the
    // compositor shows.
    if (!retired_) retired_ = std::move(buffers_);
    buffers_ = std::make_unique<Buffers>(connection_->shm.get(), pixels_of(window_));
    const PixelSize size = buffers_->size();
    picture_.reset(SDL_CreateRGBSurfaceWithFormatFrom((*buffers_)[0].pixels, size.width, size.height, 32,
                                                      buffers_->stride(), frame_format));
    if (!picture_) fail_with_sdl_error("SDL_CreateRGBSurfaceWithFormatFrom");
    draw_into(0);
    renderer_ = software_renderer_on(picture_.get());
    fill_output_with_logical_pixels(renderer_.get());
  }

 private:
  [[nodiscard]] std::optional<std::size_t> free_buffer() {
    for (std::size_t i = 0; i < Buffers::count; ++i) {
      if (i != drawing_ && !(*buffers_)[i].held) return i;
    }
    return std::nullopt;
  }

  // SDL's software renderer draws wherever its picture's pixels are, read
  // afresh by each draw: the picture moves from buffer to buffer, and the
  // renderer, with its textures, stays.
  void draw_into(std::size_t buffer) {
    drawing_ = buffer;
    picture_->pixels = (*buffers_)[buffer].pixels;
  }

  SDL_Window* window_;
  wl_surface* surface_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Buffers> retired_;
  std::unique_ptr<Buffers> buffers_;
  SurfacePtr picture_;
  RendererPtr renderer_;
  std::size_t drawing_ = 0;
};

}  // namespace

std::unique_ptr<SharedMemoryScreen> SharedMemoryScreen::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  auto connection = connect(info.info.wl.display);
  if (!connection) return nullptr;
  return std::make_unique<WaylandScreen>(window, info.info.wl.surface, std::move(connection));
}
