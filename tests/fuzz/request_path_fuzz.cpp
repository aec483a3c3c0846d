// The request path of a page request and the percent-decoding under it: agreement with a plain
// reference, UTF-8 that is always valid, and escapes that decode back to what was encoded.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "request_path.hpp"
#include "utf8_reference.hpp"

namespace {

std::string reference_percent_decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.size() - i >= 3 &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return fuzz::sanitize_utf8(bytes);
}

std::string reference_request_path(std::string_view url) {
  if (const auto cut = url.find_first_of("?#"); cut != std::string_view::npos) {
    url = url.substr(0, cut);
  }
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string path = reference_percent_decode(url);
  if (path.empty()) return "index.html";
  return path.front() == '/' ? path.substr(1) : path;
}

std::string encode_every_byte(std::string_view bytes, bool lower) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);

  const std::string decoded = hull::percent_decode(input);
  FUZZ_CHECK(decoded == reference_percent_decode(input), shown + " -> " + fuzz::quoted(decoded));
  FUZZ_CHECK(fuzz::is_valid_utf8(decoded), shown);

  const std::string path = hull::request_path(input);
  FUZZ_CHECK(path == reference_request_path(input), shown + " -> " + fuzz::quoted(path));
  FUZZ_CHECK(fuzz::is_valid_utf8(path), shown);

  // Any bytes, fully escaped, come back as themselves once made valid; an escaped "?", "#" or
  // "/" is data, not a cut, a trailing slash or the leading slash that is dropped.
  const std::string valid = fuzz::sanitize_utf8(input);
  for (const bool lower : {false, true}) {
    const std::string escaped = encode_every_byte(input, lower);
    FUZZ_CHECK(hull::percent_decode(escaped) == valid, shown);
    FUZZ_CHECK(hull::request_path("/" + escaped + "?q#f") == (valid.empty() ? "index.html" : valid),
               shown);
  }
  return 0;
}
