// Every asset file, spoiled in every way we could think of, ends the game
// with an error naming the file: never a crash, never a frame drawn from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "asset_faults.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// When the game first needs the file: at start-up (read then, and drawn
// from in the first frame), or when play makes the first sprite of its kind.
enum class Needed { at_start, first_log, first_ent, first_reward };

struct Asset {
  const char* file;
  Needed needed;
};

constexpr Asset assets[] = {
    {"Field.png", Needed::at_start},      {"OpenSans-Bold.ttf", Needed::at_start},
    {"player/0.png", Needed::at_start},   {"player/1.png", Needed::at_start},
    {"log/0.png", Needed::first_log},     {"ent/0.png", Needed::first_ent},
    {"ent/1.png", Needed::first_ent},     {"ent/2.png", Needed::first_ent},
    {"ent/3.png", Needed::first_ent},     {"arrows/0.png", Needed::first_reward},
    {"arrows/1.png", Needed::first_reward},
};

// A copy of the built Assets in a folder of its own, made the working
// directory for the test's length.
class AssetCopy {
 public:
  AssetCopy() : home_(fs::current_path()), root_(fs::temp_directory_path() / ("mowlark-faults-" + std::to_string(getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(home_ / "Assets", root_ / "Assets", fs::copy_options::recursive);
    fs::current_path(root_);
  }
  ~AssetCopy() {
    fs::current_path(home_);
    fs::remove_all(root_);
  }
  AssetCopy(const AssetCopy&) = delete;
  AssetCopy& operator=(const AssetCopy&) = delete;

 private:
  fs::path home_;
  fs::path root_;
};

// Plays until the game first needs the spoiled file.
void play_until_needed(TestGame& t, Needed needed) {
  t.clock.advance(5000);
  t.game.score_value = 4;
  switch (needed) {
    case Needed::first_log: t.random.queued = {1}; break;    // roll 4: a log
    case Needed::first_ent: t.random.queued = {100}; break;  // roll 400: an ent
    case Needed::first_reward:
      t.game.now_time = 1'000'000;
      t.place_enemy("log", t.game.mower->rect.x, 615);
      break;
    case Needed::at_start: break;
  }
  t.frames(1);
}

using Case = std::tuple<Asset, Fault>;

class SpoiledAsset : public testing::TestWithParam<Case> {};

TEST_P(SpoiledAsset, EndsTheGameWithOneLineNamingTheFile) {
  const auto [asset, fault] = GetParam();
  if (const auto reason = why_impossible(fault)) GTEST_SKIP() << *reason;
  const AssetCopy copy;
  const std::string path = std::string("Assets/") + asset.file;
  std::optional<TestGame> t;
  if (asset.needed != Needed::at_start) t.emplace();  // the game is running when the file goes bad
  spoil(path, fault);

  // The game's one line is main's to print: no library may add its own.
  testing::internal::CaptureStderr();
  std::optional<std::string> error;
  try {
    if (!t) t.emplace();
    play_until_needed(*t, asset.needed);
  } catch (const GameError& stopped) {
    error = stopped.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(error) << "the game went on";
  EXPECT_NE(error->find(path), std::string::npos) << *error;
  EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
  if (t) {
    EXPECT_EQ(t->game.frames_presented, 0);
  }
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  return name_of_asset(std::get<0>(info.param).file) + "_" + name_of(std::get<1>(info.param));
}

// Every file with each fault that fits it.
std::vector<Case> every_case() {
  std::vector<Case> cases;
  for (const Asset& asset : assets) {
    for (const Fault fault : faults_for(asset.file)) cases.emplace_back(asset, fault);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFileEveryFault, SpoiledAsset, testing::ValuesIn(every_case()), case_name);

}  // namespace
