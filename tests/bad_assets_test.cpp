// Every asset file, spoiled in every way we could think of, ends the game
// with an error naming the file: never a crash, never a frame drawn from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "asset_faults.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// When the game first needs a file of the art: at start-up (read then, and
// drawn from in the first frame), when play releases the first obstacle of
// a kind, or when a hit first drops arrows.
struct Needed {
  const ObstacleKind* first_of_kind = nullptr;
  bool first_reward = false;
  [[nodiscard]] bool at_start() const { return first_of_kind == nullptr && !first_reward; }
};

Needed needed_for(const std::string& file) {
  const std::string folder = file.substr(0, file.find('/'));
  for (const auto& kind : obstacle_kinds) {
    if (folder == kind.folder) return {.first_of_kind = &kind};
  }
  return {.first_reward = folder == Arrow::frames_folder};
}

// A draw from 1 to 100 that makes `score` x draw a roll releasing `kind`.
int draw_releasing(const ObstacleKind& kind, std::int64_t score) {
  for (int draw = 1; draw <= 100; ++draw) {
    if (kind.released_by.hold(score * draw)) return draw;
  }
  throw std::logic_error(std::string("no roll at this score releases a ") + kind.folder);
}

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
  if (needed.first_of_kind != nullptr) t.random.queued = {draw_releasing(*needed.first_of_kind, 4)};
  if (needed.first_reward) {
    t.game.now_time = 1'000'000;
    t.place_enemy("log", t.game.mower->rect.x, 615);
  }
  t.frames(1);
}

using Case = std::tuple<std::string, Fault>;

class SpoiledAsset : public testing::TestWithParam<Case> {};

TEST_P(SpoiledAsset, EndsTheGameWithOneLineNamingTheFile) {
  const auto [file, fault] = GetParam();
  if (const auto reason = why_impossible(fault)) GTEST_SKIP() << *reason;
  const AssetCopy copy;
  const std::string path = "Assets/" + file;
  const Needed needed = needed_for(file);
  std::optional<TestGame> t;
  if (!needed.at_start()) t.emplace();  // the game is running when the file goes bad
  spoil(path, fault);

  // The game's one line is main's to print: no library may add its own.
  testing::internal::CaptureStderr();
  std::optional<std::string> error;
  try {
    if (!t) t.emplace();
    play_until_needed(*t, needed);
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
  return name_of_asset(std::get<0>(info.param)) + "_" + name_of(std::get<1>(info.param));
}

// Every file with each fault that fits it.
std::vector<Case> every_case() {
  std::vector<Case> cases;
  for (const auto& file : Game::art_files()) {
    for (const Fault fault : faults_for(file)) cases.emplace_back(file, fault);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFileEveryFault, SpoiledAsset, testing::ValuesIn(every_case()), case_name);

}  // namespace
