#pragma once
// SHA-256 and the content-security source text built from it ("'sha256-<base64>'"), which the
// asset table generator writes for every script and which a page's policy would list.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace hull {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);

// Standard base64 with padding.
std::string base64_encode(std::span<const std::uint8_t> data);

// "'sha256-" + base64(SHA-256(data)) + "'": always 53 characters.
std::string csp_sha256_source(std::span<const std::uint8_t> data);

}  // namespace hull
