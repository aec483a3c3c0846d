#pragma once
// Names for the cases of a parameterised test, built from the text each case is about: stable
// between builds (no object bytes) and short enough to read in a result line.

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace test_support {

// "07_1_0_0_alpha_1" for case 7 about "1.0.0-alpha.1": the position keeps names unique (and in
// table order), the letters and digits of the text say which case it is.
inline std::string case_name(std::size_t index, std::string_view text) {
  constexpr std::size_t kMaxText = 32;
  std::string name = index < 10 ? "0" + std::to_string(index) : std::to_string(index);
  std::string words;
  for (const char c : text) {
    if (words.size() >= kMaxText) break;
    if (std::isalnum(static_cast<unsigned char>(c))) {
      words += c;
    } else if (!words.empty() && words.back() != '_') {
      words += '_';
    }
  }
  while (!words.empty() && words.back() == '_') words.pop_back();
  if (!words.empty()) name += "_" + words;
  return name;
}

// The text in double quotes on one line, every byte outside printable ASCII as \xNN.
inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out + "\"";
}

// A name generator for INSTANTIATE_TEST_SUITE_P over cases whose `Field` member holds the text.
template <auto Field>
struct NameByText {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return case_name(info.index, std::string_view(info.param.*Field));
  }
};

}  // namespace test_support
