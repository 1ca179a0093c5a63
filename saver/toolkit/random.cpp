// The program's single random sequence. A 64-bit Mersenne Twister gives 53
// random bits per number, so every double in [0, 1) that Rnd returns is
// equally likely on its grid and 1.0 never comes out.
#include <chrono>
#include <random>

#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

std::mt19937_64& Generator() {
  static std::mt19937_64 generator{0x7E25A7E2ull};
  return generator;
}

std::function<double()>& Source() {
  static std::function<double()> source;
  return source;
}

}  // namespace

void Randomize() {
  std::random_device device;
  const auto clock = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::seed_seq seq{static_cast<std::uint32_t>(clock), static_cast<std::uint32_t>(clock >> 32),
                    device(), device()};
  Generator().seed(seq);
}

void Randomize(std::uint32_t seed) { Generator().seed(seed); }

double Rnd() {
  if (Source()) return Source()();
  return static_cast<double>(Generator()() >> 11) * 0x1.0p-53;
}

void SetRandomSource(std::function<double()> source) { Source() = std::move(source); }

double RandomBetween(double low, double high) { return low + Rnd() * (high - low); }

}  // namespace toolkit
