#include "download_name.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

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

TEST(DownloadName, NeverReusesATakenName) {
  std::set<std::string> present = {"faktura-2026-001.json", "faktura-2026-001 (1).json", "notes",
                                   ".hidden"};
  auto taken = [&](const std::string& name) { return present.count(name) > 0; };
  EXPECT_EQ(hull::first_free_name("new.json", taken), "new.json");
  EXPECT_EQ(hull::first_free_name("faktura-2026-001.json", taken), "faktura-2026-001 (2).json");
  EXPECT_EQ(hull::first_free_name("notes", taken), "notes (1)");
  EXPECT_EQ(hull::first_free_name(".hidden", taken), ".hidden (1)");
}

}  // namespace
