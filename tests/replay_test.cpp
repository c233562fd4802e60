#include "replay.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Replaces one space-separated field of one frame's line.
std::vector<std::string> with_field(std::vector<std::string> lines, std::size_t frame, std::size_t field,
                                    const std::string& value) {
  std::istringstream words(lines[frame]);
  std::vector<std::string> fields;
  for (std::string word; words >> word;) fields.push_back(word);
  fields[field] = value;
  std::string line;
  for (const auto& word : fields) line += (line.empty() ? "" : " ") + word;
  lines[frame] = line;
  return lines;
}

TEST(Replay, ARecordingReadsBackAsWritten) {
  const replay::Recording recording{42, 300, {{3, true, SDLK_LEFT}, {9, false, SDLK_LEFT}, {9, true, SDLK_w}}};
  const auto text = replay::format_recording(recording);
  EXPECT_EQ(text, "seed 42\nframes 300\n3 down Left\n9 up Left\n9 down W\n");
  const auto read = replay::parse_recording("# a comment\n" + text);
  EXPECT_EQ(read.seed, 42U);
  EXPECT_EQ(read.frames, 300);
  ASSERT_EQ(read.events.size(), 3U);
  EXPECT_EQ(read.events[2].key, SDLK_w);
  EXPECT_FALSE(read.events[1].down);
  for (const char* bad : {"seed x", "3 sideways Left", "3 down NoSuchKey", "9 down A\n3 down A", "frames"}) {
    EXPECT_THROW(replay::parse_recording(bad), GameError) << bad;
  }
}

class ReplayCheck : public testing::Test {
 protected:
  void SetUp() override {
    replay::Playback playback(recording.seed);
    std::string text;
    replay::play(recording, playback, [&](const std::string& line) {
      text += line + "\n";
      return true;
    });
    played = lines_of(text);
  }

  std::string report_against(const std::vector<std::string>& expected) {
    std::ostringstream report;
    agreed = replay::check(recording, joined(expected), report);
    return report.str();
  }

  // Steering left, then an arrow key: the mower's box changes and a line is
  // written.
  replay::Recording recording{7, 40, {{2, true, SDLK_LEFT}, {20, false, SDLK_LEFT}, {30, true, SDLK_a}}};
  std::vector<std::string> played;
  bool agreed = false;
};

TEST_F(ReplayCheck, AReplayAgreesWithItsOwnRecording) {
  ASSERT_EQ(played.size(), 40U);
  EXPECT_EQ(report_against(played), "");
  EXPECT_TRUE(agreed);
  // The key's line, the bottom arrow's direction, is that frame's alone.
  const std::string written = played[30].substr(3, 2);
  EXPECT_TRUE(written == "1 " || written == "2 " || written == "3 " || written == "4 ") << played[30];
  EXPECT_EQ(played[29].substr(3, 2), "- ") << played[29];
}

TEST_F(ReplayCheck, ADivergenceNamesTheFirstFrameAndWhatDiffers) {
  struct Case {
    std::size_t frame;
    std::size_t field;
    std::string value;
    std::string named;
  };
  const std::vector<Case> cases{
      {5, 2, "9", "score: recorded 9, replayed 0"},
      {6, 3, "61", "fps: recorded 61, replayed 60"},
      {12, 4, "00000000", "mower: recorded 00000000"},
      {12, 6, "1:00000000", "arrows: recorded 1:00000000"},
      {16, 7, std::string(15 * 9 - 1, '0'), "pixels differ in x 0..199, y 0..149"},
  };
  for (const auto& each : cases) {
    const auto report = report_against(with_field(played, each.frame, each.field, each.value));
    EXPECT_FALSE(agreed);
    EXPECT_EQ(report.rfind("frame " + std::to_string(each.frame) + " differs from the recording:\n", 0), 0U) << report;
    EXPECT_NE(report.find(each.named), std::string::npos) << report;
  }
  // The group's sprites that changed since the frame before are named, as
  // they were and as they are: the mower, steering left, moved 5 pixels.
  const auto report = report_against(with_field(played, 12, 4, "00000000"));
  EXPECT_NE(report.find("      #0 player tilted 30 "), std::string::npos) << report;
  EXPECT_NE(report.find(" -> player tilted 30 "), std::string::npos) << report;
}

TEST_F(ReplayCheck, AReplayOfAnotherLengthDiffers) {
  auto longer = played;
  longer.push_back(played.back());
  EXPECT_EQ(report_against(longer), "the replay played 40 frames, the recording 41\n");
  EXPECT_FALSE(agreed);
}

}  // namespace
