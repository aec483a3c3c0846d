// Download names. Input: the name the page suggested on the first line, then names already in
// the folder, one a line. The stored name is a plain file name taken from the end of the
// suggestion, and the free name is never one that is taken.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "check.hpp"
#include "download_name.hpp"

namespace {

bool is_plain(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

std::string without_nuls(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '\0') out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const std::string_view suggested = fuzz::next_line(input);
  std::set<std::string> taken;
  while (!input.empty()) taken.insert(std::string(fuzz::next_line(input)));

  const std::string plain = hull::plain_file_name(suggested);
  FUZZ_CHECK(is_plain(plain), shown + " -> " + fuzz::quoted(plain));
  FUZZ_CHECK(hull::plain_file_name(plain) == plain, shown);
  // Nothing of the name is invented: it is what followed the last separator, or the fallback.
  const std::string tail = without_nuls(suggested.substr(suggested.find_last_of("/\\") + 1));
  FUZZ_CHECK(plain == (is_plain(tail) ? tail : "download"), shown + " -> " + fuzz::quoted(plain));

  // A roomy limit, where names are only numbered, and a tight one, where they are also cut.
  for (const std::size_t limit : {std::size_t{255}, std::size_t{24}}) {
    int asked = 0;
    const auto free = hull::first_free_name(plain, limit, [&](const std::string& candidate) {
      ++asked;
      return taken.count(candidate) > 0;
    });
    if (!free) continue;  // every name was taken: nothing is claimed
    FUZZ_CHECK(taken.count(*free) == 0, shown + " -> " + fuzz::quoted(*free));
    FUZZ_CHECK(is_plain(*free), shown + " -> " + fuzz::quoted(*free));
    FUZZ_CHECK(free->size() <= limit, shown + " -> " + fuzz::quoted(*free));
    // Names with room to spare keep their exact form.
    if (plain.size() + 16 > limit) continue;
    if (!taken.count(plain)) {
      FUZZ_CHECK(*free == plain && asked == 1, shown);
      continue;
    }
    // "stem (n).ext": the extension is kept, and n is the smallest number that is free.
    const auto dot = plain.rfind('.');
    const bool has_extension = dot != std::string::npos && dot != 0;
    const std::string stem = has_extension ? plain.substr(0, dot) : plain;
    const std::string extension = has_extension ? plain.substr(dot) : "";
    int n = 1;
    while (taken.count(stem + " (" + std::to_string(n) + ")" + extension)) ++n;
    FUZZ_CHECK(*free == stem + " (" + std::to_string(n) + ")" + extension,
               shown + " -> " + fuzz::quoted(*free));
  }
  return 0;
}
