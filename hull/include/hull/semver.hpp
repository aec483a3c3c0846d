#pragma once
// Semantic versions (major.minor.patch[-pre][+build]), parsed strictly: no leading zeros in
// numeric parts, no empty identifiers, nothing after the build part.

#include <cstdint>
#include <string>
#include <string_view>

#include "hull/result.hpp"

namespace hull {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // empty when there is no pre-release part
  std::string build;  // empty when there is no build part

  friend bool operator==(const Version&, const Version&) = default;
};

// The error's message says what was wrong and where, e.g.
// "unexpected character 'x' while parsing minor version number".
Result<Version> parse_version(std::string_view text);

std::string to_string(const Version& version);

}  // namespace hull
