/*
 * Computes SipHash with a 128-bit result for any number of compression and finalization rounds.
 * State holds the four 64-bit lanes and applies the mixing round. siphash128 takes in the input as
 * little-endian 8-byte words, then one last word that carries the tail and the length. It then
 * runs finalization twice to produce the two output words.
 */
#include "siphash.hpp"

#include <bit>

namespace hull {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  template <int Rounds>
  void rounds() {
    for (int i = 0; i < Rounds; ++i) round();
  }

  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Message words are little-endian whatever the host's byte order.
std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{p[i]} << (8 * i);
  return word;
}

}  // namespace

template <int C, int D>
Hash128 siphash128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // marks the 128-bit variant

  // The input length rounded down to a multiple of 8: 13 bytes give 8, leaving a 5-byte tail.
  const std::size_t whole = data.size() & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le(data.data() + i, 8);
    s.v3 ^= m;
    s.rounds<C>();
    s.v0 ^= m;
  }
  // The low bytes hold the 0 to 7 tail bytes and the top byte holds the length mod 256, so even
  // empty input takes in this word.
  const std::uint64_t last =
      (std::uint64_t{data.size() & 0xff} << 56) | load_le(data.data() + whole, data.size() - whole);
  s.v3 ^= last;
  s.rounds<C>();
  s.v0 ^= last;

  s.v2 ^= 0xee;
  s.rounds<D>();
  const std::uint64_t h1 = s.fold();
  s.v1 ^= 0xdd;
  s.rounds<D>();
  return {h1, s.fold()};
}

template Hash128 siphash128<1, 3>(std::span<const std::uint8_t>, std::uint64_t, std::uint64_t);
template Hash128 siphash128<2, 4>(std::span<const std::uint8_t>, std::uint64_t, std::uint64_t);

}  // namespace hull
