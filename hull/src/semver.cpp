/*
 * Parses version text of the form MAJOR.MINOR.PATCH, optionally followed by -pre-release and
 * +build identifiers, into a Version, and writes one back. A Parser walks the text once with a
 * single position. Each step returns false after fail() has stored a message naming the part it
 * was in, and parse() wraps that message in an Error. to_string() adds the pre-release and build
 * parts only when they are non-empty.
 */
#include "hull/semver.hpp"

#include <cstdio>
#include <limits>

namespace hull {

namespace {

enum class Part { Major, Minor, Patch, Pre, Build };

std::string_view part_name(Part part) {
  switch (part) {
    case Part::Major:
      return "major version number";
    case Part::Minor:
      return "minor version number";
    case Part::Patch:
      return "patch version number";
    case Part::Pre:
      return "pre-release identifier";
    case Part::Build:
      return "build metadata";
  }
  return "version";
}

// Shows a character the way an error message can carry it: printable ASCII as itself, anything
// else (control bytes, parts of a UTF-8 sequence) as a hex escape, so the message stays one
// readable line.
std::string quoted(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // A byte such as 0xC3 shows as '\xC3'; the eight-byte buffer holds those seven characters and
  // the terminator.
  if (byte >= 0x20 && byte < 0x7f) return std::string{'\'', c, '\''};
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "'\\x%02X'", byte);
  return escaped;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Version> parse() {
    if (text_.empty()) return Error{"empty string, expected a semantic version"};
    Version version;
    if (!number(Part::Major, version.major) || !dot(Part::Major) ||
        !number(Part::Minor, version.minor) || !dot(Part::Minor) ||
        !number(Part::Patch, version.patch)) {
      // A dot failure names the part before it: "1.2" gives "unexpected end of input while parsing
      // minor version number".
      return Error{error_};
    }
    if (at_end()) return version;
    if (peek() == '-') {
      ++pos_;
      if (!identifiers(Part::Pre, version.pre)) return Error{error_};
    }
    if (at_end()) return version;
    if (peek() == '+') {
      ++pos_;
      if (!identifiers(Part::Build, version.build)) return Error{error_};
    }
    if (at_end()) return version;
    // Only a stray character after the patch number gets here: identifiers() consumes up to
    // the end or reports the character itself.
    return Error{"unexpected character " + quoted(peek()) + " after patch version number"};
  }

 private:
  bool at_end() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool unexpected_here(Part part) {
    if (at_end()) {
      return fail("unexpected end of input while parsing " + std::string(part_name(part)));
    }
    return fail("unexpected character " + quoted(peek()) + " while parsing " +
                std::string(part_name(part)));
  }

  bool number(Part part, std::uint64_t& out) {
    if (at_end() || !is_digit(peek())) return unexpected_here(part);
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    while (!at_end() && is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // The check runs before the multiply, so 18446744073709551615 is accepted, while one more
      // unit fails with "exceeds" instead of wrapping.
      if (value > (kMax - digit) / 10) {
        return fail("value of " + std::string(part_name(part)) + " exceeds " +
                    std::to_string(kMax));
      }
      value = value * 10 + digit;
      ++pos_;
    }
    // This is checked after the whole run of digits: "0" is accepted and "01" fails.
    if (text_[start] == '0' && pos_ - start > 1) {
      return fail("invalid leading zero in " + std::string(part_name(part)));
    }
    out = value;
    return true;
  }

  bool dot(Part after) {
    if (!at_end() && peek() == '.') {
      ++pos_;
      return true;
    }
    return unexpected_here(after);
  }

  // Dot-separated identifiers up to the end, or (for the pre-release part) up to a '+'.
  bool identifiers(Part part, std::string& out) {
    const std::size_t start = pos_;
    while (true) {
      const std::size_t segment = pos_;
      while (!at_end() && is_identifier_char(peek())) ++pos_;
      // An empty segment: "1.2.3-a..b" and "1.2.3-+b" report an empty identifier segment, while
      // "1.2.3-" reports the end of input.
      if (pos_ == segment) {
        if (!at_end() && (peek() == '.' || peek() == '+')) {
          return fail("empty identifier segment in " + std::string(part_name(part)));
        }
        return unexpected_here(part);
      }
      // Only pre-release segments made wholly of digits may not start with 0: "-01" fails, while
      // "-0a" and build "+01" pass.
      if (part == Part::Pre && pos_ - segment > 1 && text_[segment] == '0') {
        bool numeric = true;
        for (std::size_t i = segment; i < pos_; ++i) numeric = numeric && is_digit(text_[i]);
        if (numeric) return fail("invalid leading zero in " + std::string(part_name(part)));
      }
      if (at_end()) break;
      if (peek() == '.') {
        ++pos_;
        continue;
      }
      // A '+' ends the pre-release part; inside build metadata it is an unexpected character.
      if (part == Part::Pre && peek() == '+') break;
      return unexpected_here(part);
    }
    // The stored text leaves out the leading '-' or '+' and keeps the inner dots.
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

Result<Version> parse_version(std::string_view text) { return Parser(text).parse(); }

std::string to_string(const Version& version) {
  std::string text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                     std::to_string(version.patch);
  if (!version.pre.empty()) text += '-' + version.pre;
  if (!version.build.empty()) text += '+' + version.build;
  return text;
}

}  // namespace hull
