/*
 * One 128-bit hash of the key, split into three 32-bit values: both halves of h1, then h2's low
 * half.
 */
#include "hull/assets.hpp"
#include "siphash.hpp"

namespace hull {

PhfHashes phf_hash(std::string_view key, std::uint64_t hash_key) {
  const Hash128 h = siphash13_128(key, 0, hash_key);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
          static_cast<std::uint32_t>(h.h2)};
}

}  // namespace hull
