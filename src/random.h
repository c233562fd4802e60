// The game's random numbers: the same sequence from the same seed on every
// platform. The C++ library's distributions are left alone because each
// library draws them its own way, so the same seed would deal different
// obstacles on the desktop and in the browser.
#pragma once

#include <cstdint>

// Whole numbers drawn uniformly from a closed range.
class Random {
 public:
  virtual ~Random() = default;
  // `low` must not be greater than `high`.
  virtual int between(int low, int high) = 0;
};

// PCG32 (the XSH-RR output of a 64-bit linear congruential state), with the
// bounded draw by rejection of its reference code: no value is more likely
// than another, and the sequence is the reference's for the same seed and
// stream.
class Pcg32 {
 public:
  Pcg32(std::uint64_t seed, std::uint64_t stream);
  std::uint32_t next();
  // A number from 0 to bound - 1; `bound` must not be 0.
  std::uint32_t below(std::uint32_t bound);

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_;
};

class EngineRandom final : public Random {
 public:
  // Every game draws from the same stream; the seed alone tells them apart.
  static constexpr std::uint64_t stream = 54;

  explicit EngineRandom(std::uint64_t seed) : engine_(seed, stream) {}
  int between(int low, int high) override;

 private:
  Pcg32 engine_;
};
