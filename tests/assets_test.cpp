// The built art keeps the promises the game's drawing relies on.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "sprite_base.h"

namespace {

// The summed colour difference between two rows of a picture.
long row_difference(const SDL_Surface* picture, int a, int b) {
  const auto row = [&](int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
  };
  long total = 0;
  for (int x = 0; x < picture->w; ++x) {
    Uint8 ca[4];
    Uint8 cb[4];
    SDL_GetRGBA(row(a)[x], picture->format, &ca[0], &ca[1], &ca[2], &ca[3]);
    SDL_GetRGBA(row(b)[x], picture->format, &cb[0], &cb[1], &cb[2], &cb[3]);
    for (int channel = 0; channel < 3; ++channel) total += std::abs(ca[channel] - cb[channel]);
  }
  return total;
}

// The art is made from a list of its own: the pictures built at each
// density are those the game reads, no more and no fewer.
TEST(Art, HoldsAtEachDensityThePicturesTheGameReadsAndNoOthers) {
  namespace fs = std::filesystem;
  std::set<std::string> read;
  for (const auto& file : Game::art_files()) {
    if (file.ends_with(".png")) read.insert(file);
  }
  for (const std::string set : {"Assets", "Assets/2x"}) {
    std::set<std::string> built;
    for (const auto& entry : fs::recursive_directory_iterator(set)) {
      const std::string file = fs::relative(entry.path(), set).generic_string();
      if (entry.path().extension() == ".png" && !file.starts_with("2x/")) built.insert(file);
    }
    EXPECT_EQ(built, read) << set;
  }
}

TEST(Art, FieldRepeatsItsUpperHalfAndJoinsItselfSeamlessly) {
  const Image field = load_image("Assets/Field.png", PictureBound{});
  ASSERT_EQ(field.width(), 600);
  ASSERT_EQ(field.height(), 1500);
  for (int y = 0; y < 750; ++y) {
    ASSERT_EQ(row_difference(field.surface(), y, y + 750), 0) << "row " << y;
  }
  // Where the tile meets itself the change from row to row is no larger than
  // most changes inside the tile.
  std::vector<long> inside;
  for (int y = 0; y + 1 < 750; ++y) inside.push_back(row_difference(field.surface(), y, y + 1));
  std::ranges::sort(inside);
  const long seam = row_difference(field.surface(), 749, 750);
  EXPECT_LE(seam, inside[inside.size() * 9 / 10]) << "the seam stands out";
}

// A digest of a picture's pixels as SDL_image decodes them, in RGBA bytes,
// row after row, after its width and height: FNV-1a of 64 bits.
std::string decoded_digest(const std::string& file) {
  const SurfacePtr read(IMG_Load(file.c_str()));
  if (!read) return std::string("unreadable: ") + IMG_GetError();
  const SurfacePtr rgba(SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return std::string("not converted: ") + SDL_GetError();
  std::uint64_t digest = 14695981039346656037ULL;
  const auto add = [&digest](const Uint8* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) digest = (digest ^ bytes[i]) * 1099511628211ULL;
  };
  for (const std::uint32_t side : {static_cast<std::uint32_t>(rgba->w), static_cast<std::uint32_t>(rgba->h)}) {
    const std::array<Uint8, 4> bytes{static_cast<Uint8>(side), static_cast<Uint8>(side >> 8),
                                     static_cast<Uint8>(side >> 16), static_cast<Uint8>(side >> 24)};
    add(bytes.data(), bytes.size());
  }
  for (int y = 0; y < rgba->h; ++y) {
    add(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch, static_cast<std::size_t>(rgba->w) * 4);
  }
  std::ostringstream hex;
  hex << std::hex << std::setw(16) << std::setfill('0') << digest;
  return hex.str();
}

// The build stores the pictures as it will (compressed for the page, the
// sprites stored for the desktop) and recompresses them, all without loss:
// each decodes to the pixels drawn from its drawing, whose digests were
// recorded from the art as drawn, before any recompression.
TEST(Art, EveryPictureDecodesToThePixelsDrawn) {
  struct Case {
    const char* file;
    const char* digest;
  };
  std::set<std::string> listed;
  for (const auto& c : std::initializer_list<Case>{
           Case{"Field.png", "d86eeceb670c8614"}, Case{"2x/Field.png", "656d9558cb5308e8"},
           Case{"player/0.png", "cd1bdcd31fe0f80a"}, Case{"2x/player/0.png", "d32d474b763d0881"},
           Case{"player/1.png", "65b3da3ffc4fbc56"}, Case{"2x/player/1.png", "8d11b3a35e9633b6"},
           Case{"log/0.png", "d2365abf6df924e8"}, Case{"2x/log/0.png", "58f10435d64632b8"},
           Case{"ent/0.png", "7fe16b5f976f7992"}, Case{"2x/ent/0.png", "2ed9516040273332"},
           Case{"ent/1.png", "52c8d49c09967662"}, Case{"2x/ent/1.png", "47e01db5598ed8d4"},
           Case{"ent/2.png", "7fe16b5f976f7992"}, Case{"2x/ent/2.png", "2ed9516040273332"},
           Case{"ent/3.png", "a015621877f1afb1"}, Case{"2x/ent/3.png", "97172c8102155dd6"},
           Case{"arrows/0.png", "8f290bb1bb491b86"}, Case{"2x/arrows/0.png", "dd39b489a078913b"},
           Case{"arrows/1.png", "3cec71ea93e8a966"}, Case{"2x/arrows/1.png", "d9865a7809f18ad5"},
       }) {
    EXPECT_EQ(decoded_digest(std::string("Assets/") + c.file), c.digest) << c.file;
    listed.insert(c.file);
  }
  std::set<std::string> pictures;
  for (const auto& file : Game::art_files()) {
    if (!file.ends_with(".png")) continue;
    for (int density = 1; density <= densest_pictures; ++density) pictures.insert(art_file_for(file, density));
  }
  EXPECT_EQ(listed, pictures) << "a picture with no recorded digest, or a digest of no picture";
}

TEST(Art, FieldIsOpaque) {
  const Image field = load_image("Assets/Field.png", PictureBound{});
  const auto* pixels = static_cast<const Uint32*>(field.surface()->pixels);
  const int count = field.surface()->pitch / 4 * field.height();
  for (int i = 0; i < count; i += 97) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(pixels[i], field.surface()->format, &r, &g, &b, &a);
    ASSERT_EQ(a, 255) << "pixel " << i;
  }
}

TEST(Art, FramesOfASpriteShareOneSizeThatFitsThePlay) {
  struct Case {
    const char* folder;
    int frames, min_width, max_width, max_height;
  };
  for (const auto& c : {Case{"player", 2, 60, 80, 135}, Case{"log", 1, 40, 140, 100},
                        Case{"ent", 4, 40, 140, 140}, Case{"arrows", 2, 30, 85, 85}}) {
    const auto frames = ArtDoor(1, PictureBound{}).frames(c.folder, c.frames);
    for (const auto& frame : frames) {
      EXPECT_EQ(frame.width(), frames.front().width()) << c.folder;
      EXPECT_EQ(frame.height(), frames.front().height()) << c.folder;
    }
    EXPECT_GE(frames.front().width(), c.min_width) << c.folder;
    EXPECT_LE(frames.front().width(), c.max_width) << c.folder;
    EXPECT_LE(frames.front().height(), c.max_height) << c.folder;
  }
}

// The game's font is cut down to the characters it draws: every line it
// draws comes out as from the whole font, pixel for pixel.
TEST(Art, TheCutFontDrawsTheGamesLinesAsTheWholeFontDoes) {
  const FilePtr whole_file(SDL_RWFromFile(MOWLARK_WHOLE_FONT, "rb"));
  if (!whole_file) GTEST_SKIP() << "the whole font is not at " << MOWLARK_WHOLE_FONT << " here";
  for (const int size : {30, 50}) {
    const FontPtr whole(TTF_OpenFont(MOWLARK_WHOLE_FONT, size));
    const Font cut = ArtDoor(1, PictureBound{}).font("OpenSans-Bold.ttf", size);
    ASSERT_TRUE(whole) << TTF_GetError();
    for (const char* line : {"Score: 0", "Score: 1234567890", "Score: -9223372036854775808", "GAME OVER"}) {
      const SurfacePtr expected(TTF_RenderUTF8_Blended(whole.get(), line, SDL_Color{255, 255, 255, 255}));
      const SurfacePtr drawn(TTF_RenderUTF8_Blended(cut.face.get(), line, SDL_Color{255, 255, 255, 255}));
      ASSERT_TRUE(expected && drawn) << line;
      ASSERT_EQ(drawn->w, expected->w) << line << " at " << size;
      ASSERT_EQ(drawn->h, expected->h) << line << " at " << size;
      for (int y = 0; y < drawn->h; ++y) {
        ASSERT_EQ(std::memcmp(static_cast<const Uint8*>(drawn->pixels) + y * drawn->pitch,
                              static_cast<const Uint8*>(expected->pixels) + y * expected->pitch,
                              static_cast<std::size_t>(drawn->w) * 4),
                  0)
            << line << " at " << size << ", row " << y;
      }
    }
  }
}

}  // namespace
