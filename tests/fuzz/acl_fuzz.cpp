// Wildcard patterns of the permission set. The shell compiles a pattern once and matches it by a
// greedy walk; the reference here reads the pattern text directly and tries every split by
// recursion (memoised), so the two share nothing but the rules. Input: the pattern, "\n", the
// label. Also the split of plug-in command names and the URL scope decision built on patterns.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.hpp"
#include "hull/acl.hpp"
#include "utf8_reference.hpp"

namespace {

// One unit of a label or pattern: a scalar value, or a byte that starts no well-formed
// sequence (kept apart from every scalar value).
struct Unit {
  std::uint32_t value;
  std::size_t length;
};

Unit unit_at(std::string_view text, std::size_t at) {
  for (std::size_t n = 1; n <= 4 && at + n <= text.size(); ++n) {
    char32_t cp;
    if (fuzz::decode_exact(text.substr(at, n), cp)) return {cp, n};
  }
  return {0x200000u + static_cast<unsigned char>(text[at]), 1};
}

class ReferenceMatcher {
 public:
  ReferenceMatcher(std::string_view pattern, std::string_view label)
      : pattern_(pattern), label_(label) {}

  // Nothing when the pattern is malformed.
  std::optional<bool> run() {
    if (!well_formed()) return std::nullopt;
    return match(0, 0);
  }

 private:
  // A character at `at`, after an optional "\"; false when a "\" ends the pattern.
  bool literal_at(std::size_t at, Unit& unit, std::size_t& next) const {
    if (pattern_[at] == '\\') {
      if (at + 1 >= pattern_.size()) return false;
      ++at;
    }
    unit = unit_at(pattern_, at);
    next = at + unit.length;
    return true;
  }

  // The class starting at the "[" at `at`: whether `value` is in it and where it ends.
  bool read_class(std::size_t at, std::uint32_t value, bool& member, std::size_t& end) const {
    std::size_t i = at + 1;
    bool negated = false;
    if (i < pattern_.size() && (pattern_[i] == '!' || pattern_[i] == '^')) {
      negated = true;
      ++i;
    }
    bool listed = false;
    for (bool first = true;; first = false) {
      if (i >= pattern_.size()) return false;
      if (pattern_[i] == ']' && !first) break;
      Unit low, high;
      if (!literal_at(i, low, i)) return false;
      high = low;
      if (i + 1 < pattern_.size() && pattern_[i] == '-' && pattern_[i + 1] != ']') {
        if (!literal_at(i + 1, high, i)) return false;
        if (high.value < low.value) return false;
      }
      listed = listed || (low.value <= value && value <= high.value);
    }
    member = listed != negated;
    end = i + 1;
    return true;
  }

  bool well_formed() const {
    std::size_t i = 0;
    while (i < pattern_.size()) {
      if (pattern_[i] == '[') {
        bool member;
        if (!read_class(i, 0, member, i)) return false;
      } else if (pattern_[i] == '*' || pattern_[i] == '?') {
        ++i;
      } else {
        Unit unit;
        if (!literal_at(i, unit, i)) return false;
      }
    }
    return true;
  }

  bool match(std::size_t p, std::size_t t) {
    const auto key = std::make_pair(p, t);
    if (const auto found = memo_.find(key); found != memo_.end()) return found->second;
    bool result = false;
    if (p == pattern_.size()) {
      result = t == label_.size();
    } else if (pattern_[p] == '*') {
      // Empty run, or one more unit of the label under the same star.
      result = match(p + 1, t) || (t < label_.size() && match(p, t + unit_at(label_, t).length));
    } else if (t < label_.size()) {
      const Unit unit = unit_at(label_, t);
      if (pattern_[p] == '?') {
        result = match(p + 1, t + unit.length);
      } else if (pattern_[p] == '[') {
        bool member = false;
        std::size_t end = 0;
        read_class(p, unit.value, member, end);
        result = member && match(end, t + unit.length);
      } else {
        Unit want;
        std::size_t next;
        literal_at(p, want, next);
        result = want.value == unit.value && match(next, t + unit.length);
      }
    }
    memo_[key] = result;
    return result;
  }

  std::string_view pattern_;
  std::string_view label_;
  std::map<std::pair<std::size_t, std::size_t>, bool> memo_;
};

void check_command_split(std::string_view full) {
  const auto split = hull::split_plugin_command(full);
  const std::string shown = fuzz::quoted(full);
  FUZZ_CHECK(split.has_value() == full.starts_with("plugin:"), shown);
  if (!split) return;
  FUZZ_CHECK(split->plugin.find('|') == std::string_view::npos &&
                 split->command.find('|') == std::string_view::npos,
             shown);
  // The parts are the name itself, read left to right.
  const std::string rebuilt = "plugin:" + std::string(split->plugin) +
                              (full.size() > 7 + split->plugin.size() ? "|" : "") +
                              std::string(split->command);
  FUZZ_CHECK(full.starts_with(rebuilt), shown + " split as " + fuzz::quoted(rebuilt));
  FUZZ_CHECK(full.size() == rebuilt.size() || full[rebuilt.size()] == '|', shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  // The reference recursion is quadratic in the sizes: keep inputs small.
  if (input.size() > 512) return 0;
  const std::string_view pattern = fuzz::next_line(input);
  const std::string_view label = input;
  const std::string shown = fuzz::quoted(pattern) + " vs " + fuzz::quoted(label);

  const auto compiled = hull::LabelPattern::compile(pattern);
  const auto expected = ReferenceMatcher(pattern, label).run();
  FUZZ_CHECK(compiled.ok() == expected.has_value(),
             shown + (compiled ? " compiled" : " refused: " + compiled.error().message));
  if (compiled) {
    const bool matches = compiled.value().matches(label);
    FUZZ_CHECK(matches == *expected, shown + (matches ? " matched" : " did not match"));
    FUZZ_CHECK(compiled.value().text() == pattern, shown);
    // A pattern with no special character at all is the text it matches.
    if (pattern.find_first_of("*?[\\") == std::string_view::npos) {
      FUZZ_CHECK(matches == (pattern == label), shown);
    }
  } else {
    FUZZ_CHECK(compiled.error().message.find("invalid pattern") == 0, shown);
  }

  // The URL scope decision: a deny entry that matches wins, else an allow entry that matches.
  const hull::Scope allow_only{{hull::ScopeValue{{"url", std::string(pattern)}}}, {}};
  const hull::Scope deny_all{{}, {hull::ScopeValue{{"url", "*"}}}};
  const bool valid_text = fuzz::is_valid_utf8(pattern);  // JSON strings hold only UTF-8
  if (valid_text) {
    // An address with a control character is never opened, whatever the patterns say.
    const bool has_control = std::any_of(label.begin(), label.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
    const bool admitted = hull::url_scope_allows({&allow_only}, label, std::nullopt);
    FUZZ_CHECK(admitted == (compiled && *expected && !has_control), shown);
    FUZZ_CHECK(!hull::url_scope_allows({&allow_only}, label, std::string_view("app")), shown);
    FUZZ_CHECK(!hull::url_scope_allows({&allow_only, &deny_all}, label, std::nullopt), shown);
  }

  check_command_split(pattern);
  check_command_split(label);
  return 0;
}
