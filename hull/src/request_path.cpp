/*
 * Turns the path part of a request URL into the key used to ask the asset table. The query and
 * fragment are cut off and the text is percent-decoded byte by byte. The decoded bytes are then
 * made into valid UTF-8, and one leading slash is dropped.
 */
#include "request_path.hpp"

#include <cstdint>
#include <optional>

namespace hull {
namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Replaces each maximal ill-formed subsequence by one U+FFFD, the way browsers and most UTF-8
// decoders do, so one broken escape shows as one replacement character.
std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i++];
      continue;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      // The bytes C0, C1, F5 and above, and a lone continuation byte, each become one U+FFFD on
      // their own.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      const auto b = static_cast<std::uint8_t>(bytes[i + taken]);
      const bool ok = taken == 1 ? (b >= low && b <= high) : is_continuation(b);
      if (!ok) break;
      ++taken;
    }
    // A run cut short is one ill-formed sequence: C3 28 gives U+FFFD then "(", and E2 82 at the
    // end gives a single U+FFFD. The failing byte is not counted in `taken`, so it is read again
    // as a lead.
    if (taken == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += kReplacement;
    }
    i += taken;
  }
  return out;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist and be hex: "%4" at the end and "%zz" are copied as they stand.
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto hi = hex_value(text[i + 1]);
      const auto lo = hex_value(text[i + 2]);
      if (hi && lo) {
        bytes += static_cast<char>(*hi << 4 | *lo);
        i += 2;
        continue;
      }
    }
    bytes += text[i];
  }
  return to_valid_utf8(bytes);
}

std::string request_path(std::string_view url_path) {
  // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the path.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  // One trailing slash is dropped: "/" becomes "" and then "index.html", and "/docs/" becomes
  // "docs".
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string path = percent_decode(url_path);
  if (path.empty()) path = "index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

}  // namespace hull
