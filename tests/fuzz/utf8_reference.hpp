#pragma once
// UTF-8 done the slow and obvious way, from the definition: a sequence is well formed when it is
// the encoding of a scalar value; a broken one is replaced per maximal subpart, i.e. the longest
// run of bytes that could still begin a well-formed sequence.

#include <set>
#include <string>
#include <string_view>

namespace fuzz {

inline bool is_scalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

inline std::string encode_utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Every encoding of every scalar value, and every proper prefix of one, built once.
struct Utf8Tables {
  std::set<std::string> prefixes;  // proper prefixes of multi-byte encodings
  Utf8Tables() {
    // A proper prefix leaves out at least the last byte, which holds the low six bits, so the
    // first value of each run of 64 stands for the whole run (surrogates come in whole runs).
    for (char32_t cp = 0x80; cp <= 0x10FFFF; cp += 64) {
      if (!is_scalar(cp)) continue;
      const std::string bytes = encode_utf8(cp);
      for (std::size_t n = 1; n < bytes.size(); ++n) prefixes.insert(bytes.substr(0, n));
    }
  }
};

inline const Utf8Tables& utf8_tables() {
  static const Utf8Tables tables;
  return tables;
}

// The scalar value whose encoding is exactly `bytes`, if there is one.
inline bool decode_exact(std::string_view bytes, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (bytes.size() != length) return false;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = value << 6 | (bytes[i] & 0x3F);
  if (!is_scalar(value) || encode_utf8(value) != bytes) return false;
  cp = value;
  return true;
}

inline std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    bool whole = false;
    for (std::size_t n = 1; n <= 4 && i + n <= bytes.size() && !whole; ++n) {
      char32_t cp;
      if (decode_exact(bytes.substr(i, n), cp)) {
        out.append(bytes.substr(i, n));
        i += n;
        whole = true;
      }
    }
    if (whole) continue;
    std::size_t subpart = 1;
    for (std::size_t n = 1; n <= 3 && i + n <= bytes.size(); ++n) {
      if (utf8_tables().prefixes.count(std::string(bytes.substr(i, n)))) subpart = n;
    }
    out += "\xEF\xBF\xBD";
    i += subpart;
  }
  return out;
}

inline bool is_valid_utf8(std::string_view bytes) { return sanitize_utf8(bytes) == bytes; }

}  // namespace fuzz
