#pragma once
// What the harnesses share: a property check that stops the run with a readable message (the
// fuzzer then saves the input), and a reader for the line-based input formats of the corpora.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void fail(const char* file, int line, const char* what,
                              const std::string& detail) {
  std::fprintf(stderr, "\nproperty failed at %s:%d: %s\n%s\n", file, line, what, detail.c_str());
  std::abort();
}

// Shows bytes the way a C string literal would, so a failing input can go into a unit test.
inline std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
      out += "\"\"";  // keeps a following hex digit out of the escape
    }
  }
  return out + "\"";
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Takes the text up to the next "\n" (or all of it) off the front of `input`.
inline std::string_view next_line(std::string_view& input) {
  const auto end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                       \
  do {                                                                      \
    if (!(condition)) ::fuzz::fail(__FILE__, __LINE__, #condition, detail); \
  } while (false)
