#include "random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace {

// The reference code's demonstration, seeded with 42 on stream 54: its first
// six outputs, then 65 coin tosses (a draw below 2, heads for 1) and 33 dice
// rolls (a draw below 6, plus one), as it prints them.
TEST(Pcg32, DrawsTheReferenceSequence) {
  Pcg32 engine(42, 54);
  for (const std::uint32_t expected : {0xa15c02b7U, 0x7b47f409U, 0xba1d3330U, 0x83d2f293U, 0xbfa4784bU, 0xcbed606eU}) {
    EXPECT_EQ(engine.next(), expected);
  }
  std::string coins;
  for (int toss = 0; toss < 65; ++toss) coins += engine.below(2) == 1 ? 'H' : 'T';
  EXPECT_EQ(coins, "HHTTTHTHHHTHTTTHHHHHTTTHHHTHTHTHTTHTTTHHHHHHTTTTHHTTTTTHTTTTTTTHT");
  std::string rolls;
  for (int roll = 0; roll < 33; ++roll) rolls += std::to_string(engine.below(6) + 1) + " ";
  EXPECT_EQ(rolls, "3 4 1 1 2 2 3 2 4 3 2 4 3 3 5 2 3 1 3 1 5 1 4 1 5 6 4 6 6 2 6 3 3 ");
}

// A bound just over half the outputs rejects almost half of them: the draws
// that would make the low values likelier are drawn again.
TEST(Pcg32, BoundedDrawRejectsTheUnevenRemainder) {
  constexpr std::uint32_t bound = 0x80000001U;
  constexpr std::uint32_t threshold = (0U - bound) % bound;  // 2^32 mod bound
  Pcg32 raw(7, 54);
  Pcg32 bounded(7, 54);
  for (int draw = 0; draw < 200; ++draw) {
    std::uint32_t kept = raw.next();
    while (kept < threshold) kept = raw.next();
    ASSERT_EQ(bounded.below(bound), kept % bound) << "draw " << draw;
  }
}

TEST(EngineRandom, DrawsEveryValueOfARangeAndNoOther) {
  EngineRandom random(2024);
  std::array<int, 4> seen{};
  for (int draw = 0; draw < 4000; ++draw) {
    const int value = random.between(1, 4);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 4);
    ++seen[static_cast<std::size_t>(value - 1)];
  }
  for (const int count : seen) EXPECT_NEAR(count, 1000, 120);
  EXPECT_EQ(random.between(-5, -5), -5);
  const int anything = random.between(INT_MIN, INT_MAX);
  EXPECT_GE(anything, INT_MIN);
}

TEST(EngineRandom, TheSeedFixesTheSequence) {
  EngineRandom first(99);
  EngineRandom again(99);
  EngineRandom other(100);
  int differ = 0;
  for (int draw = 0; draw < 100; ++draw) {
    const int value = first.between(50, 550);
    EXPECT_EQ(again.between(50, 550), value);
    differ += other.between(50, 550) != value ? 1 : 0;
  }
  EXPECT_GT(differ, 90);
}

}  // namespace
