// Path operations of the path plug-in. Input: "\n"-separated paths; the first is the one
// examined, all of them are joined and resolved. Checks: agreement with a reference that walks
// the segments one by one, idempotence, and the relations between the operations.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "path_ops.hpp"

namespace {

namespace path = hull::path_ops;

std::vector<std::string> segments(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : text) {
    if (c == '/') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

// The segments left after walking `text`: a name goes down, ".." goes up (and piles up at the
// front of a relative path), "." and empty names stay put.
std::vector<std::string> walk(std::string_view text, bool absolute) {
  std::vector<std::string> stack;
  for (const std::string& part : segments(text)) {
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      stack.push_back(part);
    } else if (!stack.empty() && stack.back() != "..") {
      stack.pop_back();
    } else if (!absolute) {
      stack.push_back(part);
    }
  }
  return stack;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

std::string reference_normalize(std::string_view text) {
  if (text.empty()) return ".";
  const bool absolute = text.front() == '/';
  std::string body = joined(walk(text, absolute));
  if (body.empty() && !absolute) body = ".";
  if (text.back() == '/' && !(absolute && body.empty())) body += '/';
  return absolute ? "/" + body : body;
}

// The last segment that is not empty, and whether the path had one.
std::string_view last_name(std::string_view text) {
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  if (text == "/") return "";
  return text.substr(text.rfind('/') + 1);
}

// Everything before the last part; a path that starts with exactly "//" keeps both slashes, a
// root of its own under POSIX.
std::string reference_dirname(std::string_view text) {
  if (text.empty()) return ".";
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  const auto slash = text.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  if (slash == 1 && text.front() == '/') return "//";
  return std::string(text.substr(0, slash));
}

std::string reference_extname(std::string_view text) {
  const std::string_view name = last_name(text);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return "";
  return std::string(name.substr(dot));
}

void check_one(std::string_view text, const std::string& shown) {
  const std::string normal = path::normalize(text);
  FUZZ_CHECK(normal == reference_normalize(text), shown + " -> " + fuzz::quoted(normal));
  FUZZ_CHECK(path::normalize(normal) == normal, shown + " -> " + fuzz::quoted(normal));
  FUZZ_CHECK(path::is_absolute(normal) == path::is_absolute(text), shown);
  // Above the root there is nothing: an absolute path never keeps a "..".
  if (path::is_absolute(text)) {
    for (const std::string& part : segments(normal)) FUZZ_CHECK(part != "..", shown);
  }

  const std::string base = path::basename(text);
  FUZZ_CHECK(base == last_name(text), shown + " -> " + fuzz::quoted(base));
  FUZZ_CHECK(path::extname(text) == reference_extname(text), shown + " -> " + path::extname(text));
  const std::string ext = path::extname(text);
  if (!ext.empty() && ext != base) {
    FUZZ_CHECK(path::basename(text, ext) + ext == base, shown);
  }
  FUZZ_CHECK(path::basename(text, base) == base, shown);

  // The parent and the last name make up the path again.
  const std::string parent = path::dirname(text);
  FUZZ_CHECK(parent == reference_dirname(text), shown + " -> " + fuzz::quoted(parent));
  if (!base.empty()) {
    FUZZ_CHECK(path::normalize(path::join({parent, base})) ==
                   path::normalize(std::string(text.substr(0, text.find_last_not_of('/') + 1))),
               shown + ": dirname " + fuzz::quoted(parent));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  std::vector<std::string> parts;
  for (std::string_view rest = input; !rest.empty();) parts.emplace_back(fuzz::next_line(rest));
  check_one(parts.empty() ? std::string_view() : std::string_view(parts.front()), shown);

  // join: the non-empty parts with "/" between them, normalised.
  std::vector<std::string> kept;
  for (const auto& part : parts) {
    if (!part.empty()) kept.push_back(part);
  }
  const std::string all = path::join(parts);
  FUZZ_CHECK(all == (kept.empty() ? "." : path::normalize(joined(kept))), shown + " -> " + all);

  // resolve: from the last absolute part on, else from the working folder; always absolute
  // then, with no ".", ".." or empty segment and no trailing "/"; resolving it again is a no-op.
  const std::string cwd = "/home/jana/faktury";
  const std::string resolved = path::resolve(parts, cwd);
  FUZZ_CHECK(path::is_absolute(resolved), shown + " -> " + resolved);
  FUZZ_CHECK(resolved == "/" || !resolved.ends_with('/'), shown + " -> " + resolved);
  for (const std::string& part : segments(resolved.substr(1))) {
    FUZZ_CHECK(resolved == "/" || (!part.empty() && part != "." && part != ".."),
               shown + " -> " + resolved);
  }
  FUZZ_CHECK(path::resolve({resolved}, "/elsewhere") == resolved, shown + " -> " + resolved);
  std::string from = cwd;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    from = path::is_absolute(part) ? part : from + "/" + part;
  }
  FUZZ_CHECK(resolved == "/" + joined(walk(from, true)), shown + " -> " + resolved);

  // Folder names read back in any case.
  for (int number = 1; number <= 23; ++number) {
    const auto directory = static_cast<hull::BaseDirectory>(number);
    std::string name(path::directory_name(directory));
    for (std::size_t i = 0; i < name.size() && i < input.size(); ++i) {
      if (input[i] & 1)
        name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    FUZZ_CHECK(path::parse_directory(name) == directory, name);
    FUZZ_CHECK(path::parse_directory(number) == directory, name);
  }
  const auto parsed = path::parse_directory(nlohmann::json(std::string(input)));
  if (parsed)
    FUZZ_CHECK(path::parse_directory(std::string(path::directory_name(*parsed))) == parsed, shown);
  return 0;
}
