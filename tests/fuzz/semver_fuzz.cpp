// Semantic versions: the parser agrees with the grammar written as one regular expression,
// what it accepts prints back to the same text, and every refusal is one printable line.

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <string_view>

#include "check.hpp"
#include "hull/semver.hpp"

namespace {

// The grammar: numeric parts without leading zeros; dot-separated identifiers of
// [0-9A-Za-z-], where a numeric pre-release identifier has no leading zero.
const std::regex& grammar() {
  static const std::regex pattern(R"(^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*))"
                                  R"((?:-((?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*))"
                                  R"((?:\.(?:0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
                                  R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)",
                                  std::regex::ECMAScript | std::regex::optimize);
  return pattern;
}

bool fits_u64(const std::string& digits) {
  const std::string max = std::to_string(std::numeric_limits<std::uint64_t>::max());
  return digits.size() < max.size() || (digits.size() == max.size() && digits <= max);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const auto parsed = hull::parse_version(input);

  if (parsed) {
    const hull::Version& v = parsed.value();
    FUZZ_CHECK(hull::to_string(v) == input, shown + " prints as " + hull::to_string(v));
    // Equal texts only: any other version differs somewhere in what it prints.
    hull::Version next = v;
    next.build += next.build.empty() ? "x" : ".x";
    FUZZ_CHECK(!(next == v) && hull::parse_version(hull::to_string(next)).value() == next, shown);
  } else {
    const std::string& message = parsed.error().message;
    FUZZ_CHECK(!message.empty(), shown);
    for (const char c : message) {
      FUZZ_CHECK(c >= 0x20 && c < 0x7f, shown + ": " + fuzz::quoted(message));
    }
  }

  // libstdc++'s regex recurses per character, so the reference only sees short texts.
  if (input.size() <= 200) {
    std::match_results<std::string_view::const_iterator> match;
    const bool grammatical = std::regex_match(input.begin(), input.end(), match, grammar());
    const bool fits = grammatical && fits_u64(match[1]) && fits_u64(match[2]) && fits_u64(match[3]);
    FUZZ_CHECK(parsed.ok() == fits,
               shown + (parsed ? " accepted" : " refused: " + parsed.error().message));
    if (fits) {
      const hull::Version& v = parsed.value();
      FUZZ_CHECK(std::to_string(v.major) == match[1].str() &&
                     std::to_string(v.minor) == match[2].str() &&
                     std::to_string(v.patch) == match[3].str() && v.pre == match[4].str() &&
                     v.build == match[5].str(),
                 shown);
    }
  }
  return 0;
}
