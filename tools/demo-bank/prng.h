#pragma once
// The generator's only source of randomness: xoshiro256** seeded through splitmix64. Its output
// is fixed by the algorithm alone, so a seed gives the same bank with any compiler or library
// (the standard distributions are free to differ between library versions).

#include <cstdint>
#include <string_view>

namespace rovalt::demobank {

class Rng {
 public:
  explicit Rng(uint64_t seed) {
    for (auto& s : s_) s = SplitMix(seed);
  }

  // An independent stream for one part of the bank, so adding rows to one table never shifts
  // the values of another.
  Rng Fork(std::string_view label) const {
    uint64_t h = 1469598103934665603ULL;
    for (char c : label) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return Rng(s_[0] ^ h);
  }

  // The stream of one row of a table, so a row's values never depend on the rows before it.
  Rng Fork(std::string_view label, uint64_t index) const {
    return Fork(label).ForkIndex(index);
  }

  uint64_t Next() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, n), n > 0, without modulo bias.
  uint64_t Below(uint64_t n) {
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do x = Next();
    while (x >= limit);
    return x % n;
  }

  // Uniform in [lo, hi].
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
  }

  // True with probability per_mille / 1000.
  bool Chance(int per_mille) { return Below(1000) < static_cast<uint64_t>(per_mille); }

  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  Rng ForkIndex(uint64_t index) const { return Rng(s_[0] ^ (index * 0x9e3779b97f4a7c15ULL + s_[1])); }
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  uint64_t s_[4];
};

}  // namespace rovalt::demobank
