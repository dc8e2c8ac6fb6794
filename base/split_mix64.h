#pragma once

#include <cstddef>
#include <cstdint>

// SplitMix64: a small, fast generator that draws the same numbers on every platform, unlike the
// distributions of <random>; the sweep's bootstrap and the field's pairs of stations draw from it,
// so that their figures are the same everywhere.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}
  // Moves on by `draws` draws at once, as that many calls of Next would.
  void Skip(std::uint64_t draws) noexcept { state_ += draws * kGolden; }
  std::uint64_t Next() noexcept {
    std::uint64_t z = (state_ += kGolden);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) for n below 2^32: the high half of the product of n with the upper 32
  // bits (Lemire), bias below n / 2^32.
  std::size_t Below(std::size_t n) noexcept {
    return static_cast<std::size_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
  }

 private:
  static constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
  std::uint64_t state_;
};
