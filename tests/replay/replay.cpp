#include "replay.h"

#include "frame_picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

namespace replay {

namespace {

// The fields of a frame's line, in order; the pixels come last, when due.
constexpr std::array<const char*, 8> field_names{"frame", "lines", "score", "fps",
                                                 "mower", "obstacles", "arrows", "pixels"};
constexpr std::array<const char*, 3> group_names{"mower", "obstacles", "arrows"};

std::string hex(Uint32 value) {
  std::array<char, 9> text{};
  std::snprintf(text.data(), text.size(), "%08x", static_cast<unsigned>(value));
  return text.data();
}

// FNV-1a: SDL's CRC-32 goes bit by bit, and took most of a replay's time
// over the pictures' pixels.
constexpr Uint32 fnv_basis = 2166136261U;
Uint32 fnv1a(Uint32 digest, const Uint8* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) digest = (digest ^ bytes[i]) * 16777619U;
  return digest;
}

Uint32 digest_of(const std::string& text) {
  return fnv1a(fnv_basis, reinterpret_cast<const Uint8*>(text.data()), text.size());
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

std::string describe(const Sprite& sprite, const std::string& kind, int frame) {
  const Rect& box = sprite.rect;
  return kind + " " + std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) + "x" +
         std::to_string(box.height) + " frame " + std::to_string(frame) + "; ";
}

// Every sprite's box, frame and kind, in group order.
std::vector<std::string> describe_groups(const Game& game) {
  std::string mower;
  for (const auto& player : game.mower_group.snapshot()) {
    mower += describe(*player, player->folder + " tilted " + std::to_string(player->angle), player->index);
  }
  std::string obstacles;
  for (const auto& enemy : game.enemy_group.snapshot()) obstacles += describe(*enemy, enemy->folder, enemy->index);
  std::string arrows;
  for (const auto& arrow : game.arrow_group.snapshot()) {
    arrows += describe(*arrow, "arrow " + std::to_string(number_of(arrow->direction)), arrow->index);
  }
  return {mower, obstacles, arrows};
}

// A digest of each tile of the picture, its rows' bytes in order.
std::string pixel_digests(const SDL_Surface& picture) {
  std::string digests;
  const int tile_width = picture.w / tile_columns;
  const int tile_height = picture.h / tile_rows;
  const auto row_bytes = static_cast<std::size_t>(tile_width) * 4;
  for (int row = 0; row < tile_rows; ++row) {
    for (int column = 0; column < tile_columns; ++column) {
      Uint32 digest = fnv_basis;
      for (int y = row * tile_height; y < (row + 1) * tile_height; ++y) {
        const auto* start = static_cast<const Uint8*>(picture.pixels) + y * picture.pitch + column * tile_width * 4;
        digest = fnv1a(digest, start, row_bytes);
      }
      if (!digests.empty()) digests += ',';
      digests += hex(digest);
    }
  }
  return digests;
}

std::string tile_box(std::size_t tile) {
  const int tile_width = Game::WIDTH / tile_columns;
  const int tile_height = Game::HEIGHT / tile_rows;
  const int x = static_cast<int>(tile % tile_columns) * tile_width;
  const int y = static_cast<int>(tile / tile_columns) * tile_height;
  return "x " + std::to_string(x) + ".." + std::to_string(x + tile_width - 1) + ", y " + std::to_string(y) + ".." +
         std::to_string(y + tile_height - 1);
}

std::size_t group_index(const std::string& group) {
  const auto found = std::find(group_names.begin(), group_names.end(), group);
  if (found == group_names.end()) throw GameError("no group " + group);
  return static_cast<std::size_t>(found - group_names.begin());
}

// The picture is in RGBA byte order. SDL blends the game's ARGB pictures
// into an ARGB target with an MMX routine where the processor has MMX and a
// C routine elsewhere, which round differently; into an RGBA target it
// blends with the one C routine on every processor.
constexpr Uint32 replay_format = SDL_PIXELFORMAT_ABGR8888;

// A group's sprites as the replay has them, and which of them changed since
// the frame before, when the replay still agreed with the recording.
std::vector<std::string> sprites_of(const std::string& detail) {
  std::vector<std::string> sprites;
  for (auto sprite : split(detail, ';')) {
    sprite.erase(0, sprite.find_first_not_of(' '));
    if (!sprite.empty()) sprites.push_back(sprite);
  }
  return sprites;
}

void report_group(const std::string& before, const std::string& now, std::ostream& report) {
  const auto was = sprites_of(before);
  const auto is = sprites_of(now);
  report << "    changed since the frame before, which agreed:\n";
  for (std::size_t sprite = 0; sprite < std::max(was.size(), is.size()); ++sprite) {
    const std::string old_one = sprite < was.size() ? was[sprite] : "(none)";
    const std::string new_one = sprite < is.size() ? is[sprite] : "(none)";
    if (old_one != new_one) report << "      #" << sprite << " " << old_one << " -> " << new_one << "\n";
  }
}

}  // namespace

void queue_key(const KeyEvent& event, QueuedEvents& input) { input.key(event.down ? SDL_KEYDOWN : SDL_KEYUP, event.key); }

void KeyFeed::queue_due(std::int64_t frame, QueuedEvents& input) {
  for (; next_ < events_.size() && events_[next_].frame <= frame; ++next_) {
    if (events_[next_].frame == frame) queue_key(events_[next_], input);
  }
}

Recording parse_recording(const std::string& text) {
  Recording recording;
  int line_number = 0;
  for (const auto& line : split(text, '\n')) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    std::string second;
    std::string key;
    words >> first >> second;
    std::getline(words >> std::ws, key);
    const auto fault = [&] { return GameError("line " + std::to_string(line_number) + ": cannot read \"" + line + "\""); };
    try {
      if (first == "seed") {
        recording.seed = std::stoull(second);
      } else if (first == "frames") {
        recording.frames = std::stoll(second);
      } else {
        KeyEvent event{std::stoll(first), second == "down", SDL_GetKeyFromName(key.c_str())};
        const bool in_order = recording.events.empty() || recording.events.back().frame <= event.frame;
        if ((second != "down" && second != "up") || event.key == SDLK_UNKNOWN || !in_order) throw fault();
        recording.events.push_back(event);
      }
    } catch (const std::logic_error&) {
      throw fault();
    }
  }
  return recording;
}

std::string format_recording(const Recording& recording) {
  std::string text = "seed " + std::to_string(recording.seed) + "\nframes " + std::to_string(recording.frames) + "\n";
  for (const auto& event : recording.events) {
    text += std::to_string(event.frame) + (event.down ? " down " : " up ") + SDL_GetKeyName(event.key) + "\n";
  }
  return text;
}

// SDL's software renderer drawing the game's logical pixels over the whole
// of a denser picture.
RendererPtr scaled_renderer_on(SDL_Surface* picture) {
  RendererPtr screen = software_renderer_on(picture);
  if (picture->w != Game::WIDTH && SDL_RenderSetLogicalSize(screen.get(), Game::WIDTH, Game::HEIGHT) != 0) {
    fail_with_sdl_error("SDL_RenderSetLogicalSize");
  }
  return screen;
}

Playback::Playback(std::uint64_t seed, int density)
    : picture_(frame_picture(replay_format, density)),
      screen_(scaled_renderer_on(picture_.get())),
      random_(seed),
      game_(screen_.get(), clock_, random_, input_, lines_),
      detail_(describe_groups(game_)),
      previous_detail_(detail_) {}

std::string Playback::frame() {
  game_.frame();
  previous_detail_ = std::move(detail_);
  detail_ = describe_groups(game_);

  std::string written = lines_.str();
  lines_.str("");
  std::replace(written.begin(), written.end(), '\n', ',');
  if (!written.empty()) written.pop_back();
  std::string line = std::to_string(played_) + " " + (written.empty() ? "-" : written) + " " +
                     std::to_string(game_.score_value) + " " + std::to_string(game_.fps) + " " + hex(digest_of(detail_[0])) +
                     " " + std::to_string(game_.enemy_group.size()) + ":" + hex(digest_of(detail_[1])) + " " +
                     std::to_string(game_.arrow_group.size()) + ":" + hex(digest_of(detail_[2]));
  if (played_ % pixel_every == 0) {
    line += ' ';
    line += pixel_digests(*picture_);
  }
  ++played_;
  return line;
}

std::string Playback::group_detail(const std::string& group) const { return detail_[group_index(group)]; }

std::string Playback::previous_group_detail(const std::string& group) const {
  return previous_detail_[group_index(group)];
}

std::vector<std::string> differences(const std::string& recorded, const std::string& replayed) {
  std::vector<std::string> found;
  const auto was = split(recorded, ' ');
  const auto now = split(replayed, ' ');
  for (std::size_t field = 0; field < std::max(was.size(), now.size()); ++field) {
    const std::string name = field < field_names.size() ? field_names[field] : "field " + std::to_string(field);
    const std::string before = field < was.size() ? was[field] : "(none)";
    const std::string after = field < now.size() ? now[field] : "(none)";
    if (before == after) continue;
    if (name == "pixels" && field < was.size() && field < now.size()) {
      const auto tiles_before = split(before, ',');
      const auto tiles_after = split(after, ',');
      for (std::size_t tile = 0; tile < std::min(tiles_before.size(), tiles_after.size()); ++tile) {
        if (tiles_before[tile] != tiles_after[tile]) found.push_back("pixels differ in " + tile_box(tile));
      }
      continue;
    }
    found.push_back(name + ": recorded " + before + ", replayed " + after);
  }
  return found;
}

// The line without its pixels, where it has them.
std::string state_of(const std::string& line) {
  const auto fields = split(line, ' ');
  if (fields.size() < field_names.size()) return line;
  std::string state;
  for (std::size_t field = 0; field + 1 < field_names.size(); ++field) state += (field == 0 ? "" : " ") + fields[field];
  return state;
}

bool check(const Recording& recording, const std::string& expected, std::ostream& report, int density) {
  const auto expected_lines = split(expected, '\n');
  Playback playback(recording.seed, density);
  bool agreed = true;
  const auto played = play(recording, playback, [&](const std::string& line) {
    const auto frame = static_cast<std::size_t>(playback.frames_played() - 1);
    const std::string recorded = frame < expected_lines.size() ? expected_lines[frame] : "(no frame)";
    const auto found = density == 1 ? differences(recorded, line) : differences(state_of(recorded), state_of(line));
    if (found.empty()) return true;
    agreed = false;
    report << "frame " << frame << " differs from the recording:\n";
    for (const auto& difference : found) {
      report << "  " << difference << "\n";
      for (const char* group : group_names) {
        if (difference.starts_with(std::string(group) + ":")) {
          report_group(playback.previous_group_detail(group), playback.group_detail(group), report);
        }
      }
    }
    return false;
  });
  if (agreed && static_cast<std::size_t>(played) != expected_lines.size()) {
    report << "the replay played " << played << " frames, the recording " << expected_lines.size() << "\n";
    agreed = false;
  }
  return agreed;
}

}  // namespace replay
