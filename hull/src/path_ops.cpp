/*
 * Path arithmetic on slash-separated strings, plus the names of the base directories. normalize,
 * join and resolve all run through normalize_parts, which drops "." and empty parts and folds
 * ".."; the public functions then put back the leading "/" and trailing slash that it strips.
 * dirname, basename and extname scan the string directly and never normalize it. parse_directory
 * and directory_name translate between BaseDirectory values and their names through one shared
 * table.
 */
#include "path_ops.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace hull::path_ops {
namespace {

// "." and empty parts vanish; ".." takes back the part before it, or stays at the front of a
// relative path; above the root there is nothing.
std::string normalize_parts(std::string_view path, bool absolute) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // The bound is inclusive so that the part after the last slash is taken too: "a/b" yields "a"
  // and then "b", and only then does start pass the size.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." after a kept ".." stacks up, because the relative path already climbs past its
      // start: relative "a/../../b" keeps "a", pops it, pushes "..", then "b", giving "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string result;
  for (const auto part : kept) {
    if (!result.empty()) result += '/';
    result += part;
  }
  return result;
}

struct DirectoryName {
  BaseDirectory directory;
  std::string_view name;
};

// Both lookups below scan this table, so a row added here is understood by name, by number and in
// reverse.
constexpr DirectoryName kDirectories[] = {
    {BaseDirectory::Audio, "audio"},
    {BaseDirectory::Cache, "cache"},
    {BaseDirectory::Config, "config"},
    {BaseDirectory::Data, "data"},
    {BaseDirectory::LocalData, "localData"},
    {BaseDirectory::Document, "document"},
    {BaseDirectory::Download, "download"},
    {BaseDirectory::Picture, "picture"},
    {BaseDirectory::Public, "public"},
    {BaseDirectory::Video, "video"},
    {BaseDirectory::Resource, "resource"},
    {BaseDirectory::Temp, "temp"},
    {BaseDirectory::AppConfig, "appConfig"},
    {BaseDirectory::AppData, "appData"},
    {BaseDirectory::AppLocalData, "appLocalData"},
    {BaseDirectory::AppCache, "appCache"},
    {BaseDirectory::AppLog, "appLog"},
    {BaseDirectory::Desktop, "desktop"},
    {BaseDirectory::Executable, "executable"},
    {BaseDirectory::Font, "font"},
    {BaseDirectory::Home, "home"},
    {BaseDirectory::Runtime, "runtime"},
    {BaseDirectory::Template, "template"},
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  // Read before splitting, because normalize_parts drops the empty part after a final slash;
  // "a/b/" comes back as "a/b/".
  const bool trailing_slash = path.back() == '/';
  std::string result = normalize_parts(path, absolute);
  if (result.empty()) {
    if (absolute) return "/";
    // A relative path that cancels out keeps its slash: "a/../" gives "./" and "a/.." gives ".".
    return trailing_slash ? "./" : ".";
  }
  if (trailing_slash) result += '/';
  return absolute ? "/" + result : result;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // Empty parts add no slash, so {"", "a", ""} joins to "a", and a list of only empty parts gives
  // ".".
  return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string combined;
  bool absolute = false;
  // Walks back from the last part and stops at the first absolute one, so everything before it is
  // ignored: {"/a", "b", "/c", "d"} resolves to "/c/d".
  for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) {
    if (part->empty()) continue;
    combined = *part + "/" + combined;
    absolute = is_absolute(*part);
  }
  if (!absolute && !cwd.empty()) {
    combined = std::string(cwd) + "/" + combined;
    // cwd is used only when no part was absolute; a relative cwd leaves the result relative.
    absolute = is_absolute(cwd);
  }
  std::string result = normalize_parts(combined, absolute);
  if (absolute) return "/" + result;
  return result.empty() ? "." : result;
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  const bool has_root = path.front() == '/';
  // The slash that ends the parent: the first one, from the end, after a part that is not a
  // slash; trailing slashes belong to the last part.
  std::size_t end = 0;
  bool only_slashes = true;
  // Stops at index 1; a slash at index 0 is the root, which has_root handles. "/a/b/" skips the
  // trailing slash, passes "b" and ends at index 2, giving "/a".
  for (std::size_t i = path.size() - 1; i >= 1; --i) {
    if (path[i] == '/') {
      if (!only_slashes) {
        end = i;
        break;
      }
    } else {
      only_slashes = false;
    }
  }
  if (end == 0) return has_root ? "/" : ".";
  // A path such as "//a" keeps its double leading slash as its parent.
  if (has_root && end == 1) return "//";
  return std::string(path.substr(0, end));
}

std::string basename(std::string_view path, std::optional<std::string_view> ext) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "";
  const auto slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The suffix goes only when something remains: basename("a.txt", ".txt") is "a", while
  // basename(".txt", ".txt") stays ".txt".
  if (ext && !ext->empty() && *ext != base && base.ends_with(*ext)) {
    base.remove_suffix(ext->size());
  }
  return std::string(base);
}

std::string extname(std::string_view path) {
  std::size_t part_start = 0;
  std::optional<std::size_t> dot;
  std::optional<std::size_t> end;
  // What stands before the last dot within the part: nothing yet (0), a dot (1), else (-1).
  int before_dot = 0;
  for (std::size_t i = path.size(); i-- > 0;) {
    const char c = path[i];
    // Slashes after the last part are skipped; the first slash before it ends the scan.
    if (c == '/') {
      if (end) {
        part_start = i + 1;
        break;
      }
      continue;
    }
    if (!end) end = i + 1;
    if (c == '.') {
      if (!dot) {
        dot = i;
      } else if (before_dot != 1) {
        before_dot = 1;
      }
    } else if (dot) {
      before_dot = -1;
    }
  }
  // The last dot counts only with something other than a dot before it in the part: ".profile" and
  // ".." give "", "a.b.c" gives ".c", and "a." gives ".".
  if (!dot || !end || before_dot == 0 ||
      (before_dot == 1 && *dot == *end - 1 && *dot == part_start + 1)) {
    return "";
  }
  return std::string(path.substr(*dot, *end - *dot));
}

std::optional<BaseDirectory> parse_directory(const nlohmann::json& value) {
  // Numbers are matched against the enum values and names case-insensitively, so "APPDATA" works;
  // any other JSON kind, or an unlisted number, gives nothing.
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    const auto* found = std::find_if(
        std::begin(kDirectories), std::end(kDirectories),
        [&](const auto& entry) { return static_cast<std::int64_t>(entry.directory) == number; });
    if (found != std::end(kDirectories)) return found->directory;
    return std::nullopt;
  }
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    for (const auto& entry : kDirectories) {
      if (equal_ignoring_case(entry.name, name)) return entry.directory;
    }
  }
  return std::nullopt;
}

std::string_view directory_name(BaseDirectory directory) {
  for (const auto& entry : kDirectories) {
    if (entry.directory == directory) return entry.name;
  }
  // Reached only for a value that has no row in the table.
  return "unknown";
}

}  // namespace hull::path_ops
