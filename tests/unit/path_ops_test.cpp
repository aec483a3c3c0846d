// The path plug-in's text operations, case by case; the expected values are what the POSIX
// flavour of Node's `path` module gives, which page authors know.
#include "path_ops.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace hull::path_ops;

struct TextCase {
  const char* input;
  const char* expected;
};

// Relative paths keep a ".." that has nothing left to cancel, while absolute paths drop it at the
// root. A trailing slash survives normalizing. For example, "a/../.." cancels "a" with the first
// "..", and the second ".." has no name left to cancel, so it stays and the result is "..".
TEST(PathOps, Normalize) {
  const TextCase cases[] = {
      {"", "."},
      {".", "."},
      {"./", "./"},
      {"/", "/"},
      {"//", "/"},
      {"///a//b", "/a/b"},
      {"a/b/../c", "a/c"},
      {"a/../..", ".."},
      {"../a/..", ".."},
      {"/..", "/"},
      {"/../a", "/a"},
      {"a//b/./c/", "a/b/c/"},
      {"./a", "a"},
      {"a/.", "a"},
      {"a/..", "."},
      {"a/../", "./"},
      {"..", ".."},
      {"../", "../"},
      {"/a/b/c/../../../..", "/"},
      {".../a", ".../a"},  // three dots are a name
      {"/a/./b/.", "/a/b"},
      {"ľad/./č", "ľad/č"},
  };
  // The input is printed inside quotes, so a failure on an empty or slash-only input can still be
  // read in the message.
  for (const auto& c : cases) EXPECT_EQ(normalize(c.input), c.expected) << '"' << c.input << '"';
}

// Empty parts are skipped and the joined text is then normalized. For example, {"a", "../..", "b"}
// becomes "a/../../b", and normalizing that gives "../b".
TEST(PathOps, Join) {
  const struct {
    std::vector<std::string> parts;
    const char* expected;
  } cases[] = {
      {{}, "."},
      {{"", ""}, "."},
      {{"a", "b"}, "a/b"},
      {{"a", "", "b"}, "a/b"},
      {{"/a", "/b"}, "/a/b"},  // a later absolute part does not start over
      {{"a/", "/b/"}, "a/b/"},
      {{"..", "a"}, "../a"},
      {{"/", ".."}, "/"},
      {{"a", "../..", "b"}, "../b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(join(c.parts), c.expected) << testing::PrintToString(c.parts);
}

// The parts are read from left to right, starting in cwd, and an absolute part replaces everything
// before it. For example, {"a", "..", ".."} in "/cwd/d" becomes "/cwd/d/a/../..", which gives
// "/cwd". The result never keeps a trailing slash, unlike normalize.
TEST(PathOps, Resolve) {
  const struct {
    std::vector<std::string> parts;
    const char* cwd;
    const char* expected;
  } cases[] = {
      {{}, "/cwd", "/cwd"},
      {{"a"}, "/cwd", "/cwd/a"},
      {{"/x", "y"}, "/cwd", "/x/y"},
      {{"/x", "/y", "z"}, "/cwd", "/y/z"},  // the last absolute part starts over
      {{"a", "..", ".."}, "/cwd/d", "/cwd"},
      {{"", ""}, "/cwd", "/cwd"},
      {{"/x/"}, "/cwd", "/x"},  // no trailing slash
      {{"a/"}, "/", "/a"},
      {{"../../.."}, "/cwd", "/"},
      {{"a", "b/.."}, "", "a"},  // without a current folder the result may stay relative
      {{".."}, "", ".."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(c.parts, c.cwd), c.expected)
        << testing::PrintToString(c.parts) << " in " << c.cwd;
  }
}

// Trailing slashes are dropped before the last name is cut off, but the slashes in front of that
// name are kept as they are. So "/a//b" gives "/a/", and "//a" gives "//" rather than "/".
TEST(PathOps, Dirname) {
  const TextCase cases[] = {
      {"", "."},     {"/", "/"},       {"//", "/"},    {"a", "."},      {"a/", "."},
      {"/a", "/"},   {"/a/", "/"},     {"/a/b", "/a"}, {"/a/b/", "/a"}, {"a/b", "a"},
      {"//a", "//"}, {"/a//b", "/a/"}, {"a/b//", "a"}, {"..", "."},     {"../a", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(dirname(c.input), c.expected) << '"' << c.input << '"';
}

// The ext value is optional. A nullopt ext and an empty ext both leave the name unchanged. The
// suffix is removed only when it is a strict tail of the last name, so "b.txt" with ext "b.txt"
// stays whole.
TEST(PathOps, Basename) {
  const struct {
    const char* path;
    std::optional<const char*> ext;
    const char* expected;
  } cases[] = {
      {"", std::nullopt, ""},
      {"/", std::nullopt, ""},
      {"//", std::nullopt, ""},
      {"a", std::nullopt, "a"},
      {"/a/b.txt", std::nullopt, "b.txt"},
      {"/a/b/", std::nullopt, "b"},
      {"a/b//", std::nullopt, "b"},
      {"/a/b.txt", ".txt", "b"},
      {"/a/b.txt", "txt", "b."},
      {"/a/b.txt", "b.txt", "b.txt"},  // never the whole name
      {".txt", ".txt", ".txt"},
      {"/a/b.txt", ".md", "b.txt"},
      {"b.txt/", ".txt", "b"},
      {"/a/b.txt", "", "b.txt"},
  };
  for (const auto& c : cases) {
    // The optional const char* becomes an optional string_view for basename. A missing ext stays
    // nullopt instead of turning into an empty view, so the nullopt cases really test the absent
    // argument.
    const auto ext = c.ext ? std::optional<std::string_view>(*c.ext) : std::nullopt;
    EXPECT_EQ(basename(c.path, ext), c.expected)
        << '"' << c.path << "\" ext " << c.ext.value_or("none");
  }
}

// The extension is read from the last dot of the last name, with trailing slashes ignored. A dot
// in the first position of the name does not count, so ".a" and "/.bashrc" give "". "..." gives
// ".", because only its first dot is leading.
TEST(PathOps, Extname) {
  const TextCase cases[] = {
      {"", ""},     {"a", ""},      {"a.", "."},         {"a.b", ".b"},       {"a.b.c", ".c"},
      {".a", ""},   {".a.b", ".b"}, {"..", ""},          {"...", "."},        {"..a", ".a"},
      {"a..", "."}, {"/a.b/c", ""}, {"/a.b/c.d/", ".d"}, {"x.tar.gz", ".gz"}, {"/.bashrc", ""},
      {"a/.", ""},  {"a/..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(extname(c.input), c.expected) << '"' << c.input << '"';
}

TEST(PathOps, IsAbsolute) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("//a"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute("./a"));
  // Only a leading slash makes a path absolute, so a drive-letter form counts as relative.
  EXPECT_FALSE(is_absolute("C:/a"));
}

// A folder can be given as an integer from 1 to 23 or as its name, and names match without regard
// to case ("APPDATA"). A fractional number, a number out of range, null, an array or an unknown
// name each give nullopt.
TEST(PathOps, DirectoriesByNumberOrName) {
  using hull::BaseDirectory;
  const struct {
    nlohmann::json value;
    std::optional<BaseDirectory> expected;
  } cases[] = {
      {1, BaseDirectory::Audio},
      {4, BaseDirectory::Data},
      {14, BaseDirectory::AppData},
      {23, BaseDirectory::Template},
      {0, std::nullopt},
      {24, std::nullopt},
      {-4, std::nullopt},
      {4.5, std::nullopt},
      {"data", BaseDirectory::Data},
      {"appLocalData", BaseDirectory::AppLocalData},
      {"APPDATA", BaseDirectory::AppData},
      {"download", BaseDirectory::Download},
      {"downloads", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
      {nlohmann::json::array({4}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_directory(c.value), c.expected) << c.value.dump();
  // Every folder's name reads back as that folder.
  for (int n = 1; n <= 23; ++n) {
    const auto directory = static_cast<BaseDirectory>(n);
    EXPECT_EQ(parse_directory(std::string(directory_name(directory))), directory) << n;
  }
}

}  // namespace
