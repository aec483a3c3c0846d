/*
 * Tests three download-naming functions. plain_file_name reduces a suggested name to its last path
 * part. first_free_name shortens a name to a byte limit without splitting a UTF-8 sequence, and
 * adds " (n)" until a callback reports the name free. reserve_download claims the name inside a
 * real folder. The case tables trace the byte arithmetic, and each candidate first_free_name asks
 * about is checked against the limit. The DownloadFolder fixture gives each folder test a fresh
 * tree in the temporary folder and removes it afterwards.
 */
#include "download_name.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both '/' and '\\' count as separators. A suggestion that leaves nothing, or only "..", falls
// back to "download".
TEST(DownloadName, KeepsOnlyThePlainFileName) {
  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"faktura-2026-001.json", "faktura-2026-001.json"},
      {"faktura-a/b.json", "b.json"},
      {"../../x.json", "x.json"},
      {"/etc/passwd", "passwd"},
      {"dir\\evil.png", "evil.png"},
      {"", "download"},
      {"..", "download"},
      {"a/..", "download"},
      {"faktura-.png", "faktura-.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hull::plain_file_name(c.suggested), c.expected) << c.suggested;
}

// Appends piece count times; a count of zero or less gives an empty string.
std::string repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Whether `text` is whole UTF-8: no sequence cut short or started in the middle.
bool whole_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte: below 0x80 one byte, 0xC0-0xDF two, 0xE0-0xEF three,
    // 0xF0 and up four. 0x80-0xBF is a continuation byte, which cannot start a sequence, so it
    // gets 0. Example: 0xC4 gives 2 and 0x98 gives 0.
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 0;
    // Fails on a stray continuation byte, or on a sequence that runs past the end of the text.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      // Each following byte must have the form 10xxxxxx.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Worked limits, with the extension counted: 250 + ".json" = 255 fits, and 251 loses one byte.
// "ab" plus 70 four-byte letters plus ".png" leaves 251 bytes for the stem: 2 + 62 × 4 = 250, and
// a 63rd letter would make 254. The " (1)" suffix costs 4 bytes, leaving 246 for the stem: 9 + 118
// × 2 = 245. " (10)" costs 5, leaving 245. With limit 20, "faktura-abcdefg" (15) plus ".json" is
// taken, so " (1)" leaves 11 bytes: "faktura-abc".
TEST(DownloadName, FitsTheLimitKeepsExtensionAndNumberAndNeverReusesATakenName) {
  const std::string c2 = "\xc4\x8d";                         // č, two bytes
  const std::string e4 = "\xf0\x9f\x98\x80";                 // 😀, four bytes
  const std::string long_c = "faktura-x" + repeat(c2, 150);  // 9 + 300 bytes
  // expected is std::nullopt where no name can be given at all; taken lists the names the callback
  // reports as used.
  const struct {
    const char* what;
    std::string name;
    std::size_t limit;
    std::set<std::string> taken;
    std::optional<std::string> expected;
  } cases[] = {
      {"free", "new.json", 255, {}, "new.json"},
      {"numbered past the taken ones",
       "faktura-2026-001.json",
       255,
       {"faktura-2026-001.json", "faktura-2026-001 (1).json"},
       "faktura-2026-001 (2).json"},
      {"no extension", "notes", 255, {"notes"}, "notes (1)"},
      {"a leading dot is no extension", ".hidden", 255, {".hidden"}, ".hidden (1)"},
      {"exactly at the limit", repeat("a", 250) + ".json", 255, {}, repeat("a", 250) + ".json"},
      {"one byte over: the stem gives",
       repeat("a", 251) + ".json",
       255,
       {},
       repeat("a", 250) + ".json"},
      // 255 - 5 leaves 250 bytes for the stem: 9 + 120 two-byte letters = 249, as the 121st
      // would need 251.
      {"two-byte letters cut between letters",
       long_c + ".json",
       255,
       {},
       "faktura-x" + repeat(c2, 120) + ".json"},
      {"four-byte letters cut between letters",
       "ab" + repeat(e4, 70) + ".png",
       255,
       {},
       "ab" + repeat(e4, 62) + ".png"},
      // The shortened name is taken: the number goes in and the stem gives four more bytes.
      {"number kept on a cut name",
       long_c + ".json",
       255,
       {"faktura-x" + repeat(c2, 120) + ".json"},
       "faktura-x" + repeat(c2, 118) + " (1).json"},
      {"ten needs a byte more",
       repeat("a", 300) + ".json",
       255,
       {repeat("a", 250) + ".json", repeat("a", 246) + " (1).json", repeat("a", 246) + " (2).json",
        repeat("a", 246) + " (3).json", repeat("a", 246) + " (4).json",
        repeat("a", 246) + " (5).json", repeat("a", 246) + " (6).json",
        repeat("a", 246) + " (7).json", repeat("a", 246) + " (8).json",
        repeat("a", 246) + " (9).json"},
       repeat("a", 245) + " (10).json"},
      {"an extension too long to be one is cut as stem",
       "a." + repeat("b", 300),
       255,
       {},
       "a." + repeat("b", 253)},
      {"a small limit",
       "faktura-abcdefghijklmn.json",
       20,
       {"faktura-abcdefg.json"},
       "faktura-abc (1).json"},
      // A cut that leaves "." would name the folder itself: no name rather than that.
      {"a name cut to a lone dot is none", "." + e4, 4, {}, std::nullopt},
      // No UTF-8: a run of stray continuation bytes is cut at the limit, not walked back through.
      {"stray continuation bytes", ".#" + repeat("\x98", 40), 24, {}, ".#" + repeat("\x98", 22)},
  };
  for (const auto& c : cases) {
    // The callback answers from the case's taken set, and it also checks that every candidate
    // offered already fits the limit.
    const auto got = hull::first_free_name(c.name, c.limit, [&](const std::string& candidate) {
      EXPECT_LE(candidate.size(), c.limit) << c.what << ": looked at " << candidate;
      return c.taken.count(candidate) > 0;
    });
    EXPECT_EQ(got, c.expected) << c.what;
    // Any name that is returned must fit the limit.
    if (got) {
      EXPECT_LE(got->size(), c.limit) << c.what;
      // The UTF-8 check runs only when the input was whole UTF-8. The stray-byte case is not whole
      // UTF-8, so its cut result need not be either.
      if (whole_utf8(c.name)) {
        EXPECT_TRUE(whole_utf8(*got)) << c.what;
      }
    }
  }
}

TEST(DownloadName, GivesUpWhenEveryNameIsTaken) {
  // A callback that reports every candidate taken makes first_free_name return std::nullopt, so
  // the numbering stops at some point.
  EXPECT_EQ(hull::first_free_name("a.json", 255, [](const std::string&) { return true; }),
            std::nullopt);
}

// A download folder in the temporary folder, removed at the end.
class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep separate test runs and separate tests from sharing a
    // tree.
    root_ = fs::temp_directory_path() /
            ("hull-downloads-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same name before the folders are created.
    fs::remove_all(root_);
    fs::create_directories(root_ / "folder");
    // "elsewhere" lies outside the download folder, and links below point into it.
    fs::create_directories(root_ / "elsewhere");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The download folder as text, which is the form the calls below pass.
  std::string folder() const { return (root_ / "folder").string(); }
  fs::path root_;
};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The default-constructed iterator is the end-of-stream marker; a file that cannot be opened
  // reads as an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Links and byte-counted name limits are what the Linux download folder has; the Windows build
// stores no downloads (it has no web view), and its test prefix cannot make links.
#if !defined(_WIN32)
TEST_F(DownloadFolder, TreatsEveryEntryAsTakenAndFollowsNoLink) {
  const fs::path dir = folder();
  // The download folder gets a plain file, a link to a file outside, a dangling link, and a link
  // to that dangling link (a relative target resolved inside dir). It also gets a real folder
  // named like a file and a link to a folder.
  std::ofstream(dir / "file.json") << "kept";
  std::ofstream(root_ / "elsewhere" / "target.json") << "target";
  fs::create_symlink(root_ / "elsewhere" / "target.json", dir / "link.json");
  fs::create_symlink(root_ / "elsewhere" / "nowhere.json", dir / "dangling.json");
  fs::create_symlink("dangling.json", dir / "chain.json");
  fs::create_directory(dir / "folder.json");
  fs::create_symlink(root_ / "elsewhere", dir / "dirlink.json");

  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"file.json", "file (1).json"},
      {"link.json", "link (1).json"},
      {"dangling.json", "dangling (1).json"},
      {"chain.json", "chain (1).json"},
      {"folder.json", "folder (1).json"},
      {"dirlink.json", "dirlink (1).json"},
      {"new.json", "new.json"},
  };
  // Each existing entry, whatever it is or points to, makes its name taken and gets " (1)"; only
  // new.json is free.
  for (const auto& c : cases) {
    EXPECT_EQ(hull::reserve_download(folder(), c.suggested), (dir / c.expected).string())
        << c.suggested;
  }
  // After all the calls, nothing was written through a link, and nothing was created at a dangling
  // link's target.
  EXPECT_EQ(read(dir / "file.json"), "kept");
  EXPECT_EQ(read(root_ / "elsewhere" / "target.json"), "target");
  // symlink_status is used so that even a link created at that place would count.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "elsewhere" / "nowhere.json")));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
  EXPECT_EQ(fs::read_symlink(dir / "dangling.json"), root_ / "elsewhere" / "nowhere.json");
  std::vector<std::string> elsewhere;
  for (const auto& entry : fs::directory_iterator(root_ / "elsewhere"))
    elsewhere.push_back(entry.path().filename().string());
  EXPECT_EQ(elsewhere, std::vector<std::string>{"target.json"});
}

TEST_F(DownloadFolder, LongMultiByteNamesAreStoredWithinTheFileSystemsLimit) {
  // The limit is asked of the file system holding the test folder; 32 bytes leaves room for the
  // number and the extension.
  const std::size_t limit = hull::file_name_limit(folder());
  ASSERT_GE(limit, 32u);
  // 8 + 400 + 5 = 413 bytes before any cut.
  const std::string name = "faktura-" + repeat("\xc5\xbe", 200) + ".json";  // ž: two bytes
  const std::string first = hull::reserve_download(folder(), name);
  // The second call finds the first name reserved, so it gets the numbered form.
  const std::string second = hull::reserve_download(folder(), name);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  for (const auto& path : {first, second}) {
    const std::string stored = fs::path(path).filename().string();
    EXPECT_LE(stored.size(), limit) << stored;
    // Cutting between two-byte letters leaves at most one byte unused, so a stored name is limit
    // or limit - 1 bytes.
    EXPECT_GE(stored.size(), limit - 1) << stored;  // only what had to go went
    EXPECT_TRUE(whole_utf8(stored)) << stored;
    EXPECT_TRUE(stored.ends_with(".json")) << stored;
    EXPECT_TRUE(fs::is_regular_file(path));
  }
  EXPECT_TRUE(fs::path(second).filename().string().ends_with(" (1).json"));
}

#endif

TEST_F(DownloadFolder, ANameThatCannotBeClaimedGivesNothing) {
  // A plain file stands where a folder on the path would have to be, so the folder cannot exist or
  // be created. reserve_download answers with an empty string and leaves the file as it was.
  std::ofstream(root_ / "blocker") << "x";
  EXPECT_EQ(hull::reserve_download((root_ / "blocker" / "sub").string(), "a.json"), "");
  EXPECT_EQ(read(root_ / "blocker"), "x");
}

}  // namespace
