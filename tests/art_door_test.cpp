// The door: its checks of a picture as it is read, its choice of picture
// set and file, and the art at 2 x it chooses.
#include "art_door.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "support.h"

namespace {

TEST(ReadImage, MissingFileNamesItInTheError) {
  try {
    (void)load_image("Assets/none-such.png", PictureBound{});
    FAIL() << "expected a GameError";
  } catch (const GameError& error) {
    EXPECT_NE(std::string(error.what()).find("Assets/none-such.png"), std::string::npos);
  }
}

// A blank picture of the given size, encoded as PNG in memory.
std::vector<Uint8> png_of_size(int width, int height) {
  const SurfacePtr blank(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  std::vector<Uint8> bytes(1 << 20);
  const FilePtr out(SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size())));
  if (!blank || !out || IMG_SavePNG_RW(blank.get(), out.get(), 0) != 0) fail_with_sdl_error("png_of_size");
  bytes.resize(static_cast<std::size_t>(SDL_RWtell(out.get())));
  return bytes;
}

TEST(ReadImage, LoadsUpToTheLargestSideAndRefusesOneMoreNamingBothSizes) {
  constexpr int most = largest_picture_side;
  struct Case {
    int width, height;
    const char* refusal;  // empty where the picture loads
  };
  for (const auto& c : {Case{most, 1, ""}, Case{1, most, ""}, Case{most + 1, 1, "is 4097 x 1 pixels"},
                        Case{1, most + 1, "is 1 x 4097 pixels"}}) {
    const auto bytes = png_of_size(c.width, c.height);
    const FilePtr file(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    try {
      const Image picture = read_image(file.get(), "odd.png", PictureBound{});
      EXPECT_STREQ(c.refusal, "") << "loaded " << picture.width() << " x " << picture.height();
    } catch (const GameError& error) {
      const std::string line = error.what();
      ASSERT_STRNE(c.refusal, "") << line;
      EXPECT_EQ(line.rfind("odd.png: ", 0), 0U) << line;
      EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
      EXPECT_NE(line.find("than the 4096 x 4096 allowed"), std::string::npos) << line;
    }
  }
}

// A picture at 2 x is twice its logical size each way, so a side of an odd
// number of pixels is a picture of another set, refused before it is decoded.
TEST(ReadImage, AtTwoXGivesHalfItsSidesAndRefusesAnOddSideNamingTheFile) {
  struct Case {
    int width, height;
    bool loads;
  };
  for (const auto& c : {Case{140, 200, true}, Case{141, 200, false}, Case{140, 201, false}}) {
    const auto bytes = png_of_size(c.width, c.height);
    const FilePtr file(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    try {
      const Image picture = read_image(file.get(), "2x/odd.png", PictureBound{}, {.density = 2});
      EXPECT_TRUE(c.loads) << c.width << " x " << c.height;
      EXPECT_EQ(picture.width(), c.width / 2);
      EXPECT_EQ(picture.height(), c.height / 2);
    } catch (const GameError& error) {
      EXPECT_FALSE(c.loads) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("2x/odd.png: ", 0), 0U) << error.what();
    }
  }
}

TEST(ArtDoor, TakesTheNearestDenserPictureSetOrTheDensest) {
  struct Case {
    float scale;
    int density;
  };
  // 1.34, 1.84 and 1.95 are the page's scales on a desktop, a laptop and a phone.
  for (const auto& c : {Case{0.5F, 1}, Case{1.0F, 1}, Case{1.0002F, 1}, Case{1.25F, 2}, Case{1.34F, 2}, Case{1.5F, 2},
                        Case{1.84F, 2}, Case{1.95F, 2}, Case{2.0F, 2}, Case{3.0F, 2}}) {
    EXPECT_EQ(picture_density_for(c.scale), c.density) << "at " << c.scale;
  }
}

TEST(ArtDoor, ChoosesTheFileForItsDensityAndTheOneFontForEvery) {
  struct Case {
    int density;
    const char* name;
    const char* path;
  };
  for (const auto& c : {Case{1, "Field.png", "Assets/Field.png"}, Case{1, "player/1.png", "Assets/player/1.png"},
                        Case{2, "Field.png", "Assets/2x/Field.png"}, Case{2, "ent/3.png", "Assets/2x/ent/3.png"},
                        Case{1, "OpenSans-Bold.ttf", "Assets/OpenSans-Bold.ttf"},
                        Case{2, "OpenSans-Bold.ttf", "Assets/OpenSans-Bold.ttf"}}) {
    EXPECT_EQ(ArtDoor(c.density, PictureBound{}).path_of(c.name), c.path) << c.name << " at " << c.density;
  }
}

TEST(ArtDoor, OnARendererTakesTheSetForItsScale) {
  struct Case {
    int width, height;
    const char* field;
  };
  for (const auto& c : {Case{600, 750, "Assets/Field.png"}, Case{900, 1125, "Assets/2x/Field.png"},
                        Case{1200, 1500, "Assets/2x/Field.png"}}) {
    Canvas canvas(c.width, c.height);
    ASSERT_EQ(SDL_RenderSetLogicalSize(canvas.renderer(), Game::WIDTH, Game::HEIGHT), 0) << SDL_GetError();
    EXPECT_EQ(ArtDoor(canvas.renderer()).path_of("Field.png"), c.field) << c.width << " x " << c.height;
  }
}

// The page has only the sets it has fetched, and a set it asks for comes
// once the game plays: a door takes the set wanted where it is there, or
// else the densest less dense that is; with none, the error is the set
// wanted's missing field, as where an install lost its pictures.
TEST(ArtDoor, ASetThatIsNotThereGivesWayToTheDensestLessDenseThatIs) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("mowlark-sets-" + std::to_string(std::random_device{}()));
  const std::string only_plain = (folder / "plain").string();
  const std::string only_denser = (folder / "denser").string();
  fs::create_directories(only_plain);
  fs::create_directories(fs::path(only_denser) / "2x");
  fs::copy_file("Assets/Field.png", fs::path(only_plain) / "Field.png");
  fs::copy_file("Assets/2x/Field.png", fs::path(only_denser) / "2x" / "Field.png");
  struct Case {
    std::string folder;
    int wanted, taken;
  };
  for (const auto& c : {Case{"Assets", 1, 1}, Case{"Assets", 2, 2}, Case{only_plain, 1, 1}, Case{only_plain, 2, 1},
                        Case{only_denser, 1, 0}, Case{only_denser, 2, 2}, Case{"Assets/player", 2, 0}}) {
    EXPECT_EQ(picture_set_there(c.folder, c.wanted), c.taken) << c.folder << " at " << c.wanted << " x";
  }
  // On a renderer, for its scale or for a density asked for.
  const Canvas dense = Canvas::dense(2);
  EXPECT_EQ(ArtDoor(dense.renderer(), default_picture_format, only_plain).path_of("Field.png"), only_plain + "/Field.png");
  const Canvas plain;
  EXPECT_THROW((void)ArtDoor(plain.renderer(), default_picture_format, only_denser).picture("Field.png"), GameError);
  const ArtDoor door = ArtDoor::at_density(plain.renderer(), 2, SDL_PIXELFORMAT_ABGR8888, only_denser);
  EXPECT_EQ(door.density(), 2);
  EXPECT_EQ(door.format(), SDL_PIXELFORMAT_ABGR8888);
  const Image field = door.picture("Field.png");
  EXPECT_EQ(field.surface()->h, 2 * field.height());
  fs::remove_all(folder);
}

// A game whose renderer changes scale (a window moved to a denser screen, a
// page zoomed, a page's denser pictures come) takes the set for it, every
// sprite's frames with it, and keeps every box and frame.
TEST(ArtDoor, AGameTakesTheSetForItsRenderersScaleNowWithEveryBoxAsItWas) {
  TestGame game;
  game.place_enemy("ent", 200, 300);
  game.frames(2);
  const auto boxes = [&game] {
    std::vector<Rect> held{game.game.mower->rect};
    for (const auto& arrow : game.game.arrow_group.snapshot()) held.push_back(arrow->rect);
    for (const auto& enemy : game.game.enemy_group.snapshot()) held.push_back(enemy->rect);
    return held;
  };
  const auto before = boxes();
  for (const auto& [scale, density] : {std::pair{2.0F, 2}, std::pair{1.0F, 1}}) {
    ASSERT_EQ(SDL_RenderSetScale(game.canvas.renderer(), scale, scale), 0) << SDL_GetError();
    game.game.take_art_for_scale();
    EXPECT_EQ(game.game.art.density(), density);
    EXPECT_EQ(game.game.bg.width(), Game::WIDTH);
    const auto& ent = game.game.enemy_group.snapshot().front()->images.front();
    for (const Image* frame : std::initializer_list<const Image*>{&game.game.mower->images.front(), &ent}) {
      EXPECT_EQ(frame->surface()->w, frame->width() * density) << "at " << scale << " x";
    }
    EXPECT_EQ(boxes(), before) << "at " << scale << " x";
  }
  game.frames(1);
}

// Every picture at 2 x has exactly twice the pixels of its picture at 1 x
// each way, and the door gives it the same logical size.
TEST(ArtDoor, PicturesAtTwoXHaveTwiceTheSidesAndTheSameLogicalSize) {
  const ArtDoor one(1, PictureBound{});
  const ArtDoor two(2, PictureBound{});
  for (const auto& name : Game::art_files()) {
    if (!name.ends_with(".png")) continue;
    const Image at_one = one.picture(name);
    const Image at_two = two.picture(name);
    EXPECT_EQ(at_two.surface()->w, 2 * at_one.surface()->w) << name;
    EXPECT_EQ(at_two.surface()->h, 2 * at_one.surface()->h) << name;
    EXPECT_EQ(at_two.width(), at_one.width()) << name;
    EXPECT_EQ(at_two.height(), at_one.height()) << name;
  }
  EXPECT_EQ(two.picture("Field.png").surface()->w, 1200);
  EXPECT_EQ(two.picture("Field.png").surface()->h, 3000);
}

// The share of the pixels of `box` (logical) where the mean of each 2 x 2
// block of a frame at 2 x is near the pixel of the same frame at 1 x.
double share_alike(const Canvas& one, const Canvas& two, const Rect& box) {
  int alike = 0;
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      const SDL_Color at_one = one.pixel(x, y);
      int sum[3] = {};
      for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const SDL_Color at_two = two.pixel(2 * x + dx, 2 * y + dy);
        sum[0] += at_two.r;
        sum[1] += at_two.g;
        sum[2] += at_two.b;
      }
      const int difference = std::abs(sum[0] / 4 - at_one.r) + std::abs(sum[1] / 4 - at_one.g) +
                             std::abs(sum[2] / 4 - at_one.b);
      alike += difference <= 48 ? 1 : 0;
    }
  }
  return static_cast<double>(alike) / (box.width * box.height);
}

// The same scene, drawn over the whole denser picture: the frame, and the
// boxes of the mower, of an arrow turned a quarter and of the score (whose
// letters, hinted at twice the size, differ most).
TEST(ArtDoor, AGameAtTwoXDrawsTheSameFrameOverTheWholeDenserPicture) {
  TestGame one;
  TestGame two(2);
  one.frames(1);
  two.frames(1);
  const auto arrow = one.game.arrow_group.snapshot().front();
  ASSERT_EQ(arrow->angle % 180, 90) << "an arrow turned sideways";
  for (const Rect& box : {Rect{0, 0, Game::WIDTH, Game::HEIGHT}, one.game.mower->rect, arrow->rect,
                          Rect{200, 20, 200, 35}}) {
    EXPECT_GT(share_alike(one.canvas, two.canvas, box), 0.85) << box.x << "," << box.y << " " << box.width << "x"
                                                             << box.height;
  }
  EXPECT_EQ(two.game.mower->rect, one.game.mower->rect);
  EXPECT_EQ(two.game.arrow_group.snapshot().front()->rect, arrow->rect);
}

}  // namespace
