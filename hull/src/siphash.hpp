#pragma once
// SipHash with 128-bit output. The asset table's perfect hash uses SipHash-1-3; the round counts
// are parameters so the implementation can also be checked against the published SipHash-2-4
// vectors, which share every step but the number of rounds.

#include <cstdint>
#include <span>
#include <string_view>

namespace hull {

// The two output words in the order SipHash produces them.
struct Hash128 {
  std::uint64_t h1;
  std::uint64_t h2;
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

template <int CompressionRounds, int FinalizationRounds>
Hash128 siphash128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1);

extern template Hash128 siphash128<1, 3>(std::span<const std::uint8_t>, std::uint64_t,
                                         std::uint64_t);
extern template Hash128 siphash128<2, 4>(std::span<const std::uint8_t>, std::uint64_t,
                                         std::uint64_t);

inline Hash128 siphash13_128(std::string_view data, std::uint64_t k0, std::uint64_t k1) {
  return siphash128<1, 3>({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, k0,
                          k1);
}

}  // namespace hull
