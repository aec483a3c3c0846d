#include "siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hull/assets.hpp"

namespace {

// SipHash's reference key 00 01 .. 0f, as the two little-endian words.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

struct Vector {
  std::size_t length;  // message is 00 01 .. (length - 1)
  std::uint64_t h1;
  std::uint64_t h2;
};

// The published SipHash-2-4-128 vectors (vectors_sip128 of the reference code, bytes read as
// little-endian words). Same state, message schedule and 128-bit finalization as 1-3, so they
// pin everything but the round counts.
TEST(SiphashTest, Sip24MatchesPublishedVectors) {
  const Vector vectors[] = {
      {0, 0xe6a825ba047f81a3ULL, 0x930255c71472f66dULL},
      {1, 0x44af996bd8c187daULL, 0x45fc229b11597634ULL},
      {7, 0x53c1dbd8beebf1a1ULL, 0x3982f01fa64ab8c0ULL},
      {8, 0x61f55862baa9623bULL, 0xb49714f364e2830fULL},
      {15, 0x11a8b03399e99354ULL, 0xd9c3cf970fec087eULL},
      {16, 0xbb54b067caa4e26eULL, 0x77052385bf1533fdULL},
      {63, 0x4a83502f77d15051ULL, 0x7cbd3f979a063e50ULL},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.length);
    const hull::Hash128 h = hull::siphash128<2, 4>(counting_bytes(v.length), kK0, kK1);
    EXPECT_EQ(h.h1, v.h1);
    EXPECT_EQ(h.h2, v.h2);
  }
}

// SipHash-1-3-128 from an independent implementation that reproduces the vectors above.
// Lengths around the 8-byte block edge exercise the tail handling.
TEST(SiphashTest, Sip13MatchesIndependentVectors) {
  const Vector vectors[] = {
      {0, 0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL},
      {1, 0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL},
      {7, 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},
      {8, 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},
      {9, 0x9439f32c04b8dd81ULL, 0x427c1394000e72f4ULL},
      {15, 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL},
      {16, 0xeb8e511557d9a8d0ULL, 0x93179e3df8b013b5ULL},
      {63, 0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.length);
    const hull::Hash128 h = hull::siphash128<1, 3>(counting_bytes(v.length), kK0, kK1);
    EXPECT_EQ(h.h1, v.h1);
    EXPECT_EQ(h.h2, v.h2);
  }
}

// The split a lookup uses: k0 = 0, k1 = the map's key; g and f1 from h1, f2 from h2.
TEST(SiphashTest, PhfHashSplitsTheTwoWords) {
  struct Case {
    std::string_view key;
    std::uint64_t hash_key;
    hull::PhfHashes expected;
  };
  const Case cases[] = {
      {"/index.html", 0xd340cad365a2764bULL, {0xfcffe013, 0x1bb91355, 0xbb894d00}},
      {"/index.js", 0xd340cad365a2764bULL, {0xab8b1245, 0xef263f7b, 0xefadb903}},
      {"", 0, {0x2134935d, 0x61d9b40d, 0x31fb3303}},
      {"hull", 0x0123456789abcdefULL, {0x22d00db9, 0xa5b35177, 0xf8966106}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const hull::PhfHashes h = hull::phf_hash(c.key, c.hash_key);
    EXPECT_EQ(h.g, c.expected.g);
    EXPECT_EQ(h.f1, c.expected.f1);
    EXPECT_EQ(h.f2, c.expected.f2);
  }
}

}  // namespace
