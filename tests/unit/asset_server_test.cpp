/*
 * Checks hull::serve_asset against two embedded asset tables. Each case names a URL path and the
 * file and media type that must come back with status 200. The body is compared byte for byte with
 * that file under the directory paired with the table. A table with no files shows the error
 * answer: status 500, text/plain, and a message naming the path that was looked up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hull/assets.hpp"

namespace fixture {
extern const hull::AssetTable kAssetTable;
}
namespace tallvik {
extern const hull::AssetTable kAssetTable;
}

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Case {
  const char* url_path;
  const char* served_file;  // relative to the front-end directory
  const char* media_type;
};

void expect_served(const hull::AssetTable& table, const char* dir, const Case& c) {
  // Tags every failure below with the case's URL path.
  SCOPED_TRACE(c.url_path);
  const hull::AssetResponse response = hull::serve_asset(hull::EmbeddedAssets(table), c.url_path);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.mime_type, c.media_type);
  // The names are UTF-8 whatever the system's narrow code page is.
  const std::u8string name(reinterpret_cast<const char8_t*>(c.served_file));
  // The body must equal the file exactly, so any fault in lookup or decompression shows here.
  EXPECT_EQ(response.body, read_file(fs::path(dir) / fs::path(name)));
}

TEST(AssetServeTest, FixtureRequestsFindTheirFiles) {
  // Before lookup, paths lose their query, fragment, trailing slash and percent escapes. Lookup is
  // case-sensitive, so "/Index.html" and the unknown "/app.js.map" end on the start page.
  const Case cases[] = {
      {"", "index.html", "text/html"},
      {"/", "index.html", "text/html"},
      {"/app.js?x=1#y", "app.js", "text/javascript"},
      {"/index.html/", "index.html", "text/html"},
      {"/app%2Ejs", "app.js", "text/javascript"},
      {"/lib/util.js", "lib/util.js", "text/javascript"},
      {"/vendor.min.js", "vendor.min.js", "text/javascript"},
      {"/style.css", "style.css", "text/css"},
      {"/data.json", "data.json", "application/json"},
      {"/notes.txt", "notes.txt", "text/plain"},
      {"/empty.txt", "empty.txt", "text/plain"},
      {"/files/%C4%BEad.txt", "files/ľad.txt", "text/plain"},
      {"/img/logo.svg", "img/logo.svg", "image/svg+xml"},
      {"/img/pixel.png", "img/pixel.png", "image/png"},
      {"/img/disguised.svg", "img/disguised.svg", "image/svg+xml"},
      // Fallbacks: path + ".html", path + "/index.html", then the start page.
      {"/about", "about.html", "text/html"},
      {"/sub/page", "sub/page.html", "text/html"},
      {"/sub", "sub/index.html", "text/html"},
      {"/sub/", "sub/index.html", "text/html"},
      {"/nothing/here", "index.html", "text/html"},
      {"/Index.html", "index.html", "text/html"},
      {"/app.js.map", "index.html", "text/html"},
  };
  for (const Case& c : cases) expect_served(fixture::kAssetTable, FIXTURE_FRONTEND, c);
}

TEST(AssetServeTest, RealFrontEndRequests) {
  const Case cases[] = {
      {"", "index.html", "text/html"},
      {"/index.js?x=1#y", "index.js", "text/javascript"},
      {"/index.html/", "index.html", "text/html"},
      {"/index%2Ejs", "index.js", "text/javascript"},
      {"/html2canvas.min.js", "html2canvas.min.js", "text/javascript"},
      {"/nothing/here", "index.html", "text/html"},
      {"/Index.html", "index.html", "text/html"},
  };
  for (const Case& c : cases) expect_served(tallvik::kAssetTable, FRONTEND_DIR, c);
  // The table has no "/Index.html", so the page served for it above came from the fallback.
  EXPECT_EQ(tallvik::kAssetTable.files.find("/Index.html"), nullptr);
}

TEST(AssetServeTest, MissingStartPageIsAServerError) {
  // The messages name the requested path, not the start page: no leading slash, query, fragment or
  // trailing slash, percent escapes decoded. The empty path names "index.html".
  const hull::EmbeddedAssets empty(hull::AssetTable{{1, {}, {}}, {}, {1, {}, {}}});
  const std::pair<const char*, const char*> cases[] = {
      {"/nothing/here?x#y", "asset not found: nothing/here"},
      {"", "asset not found: index.html"},
      {"/%C4%BEad/", "asset not found: ľad"},
  };
  for (const auto& [url_path, message] : cases) {
    const hull::AssetResponse response = hull::serve_asset(empty, url_path);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.mime_type, "text/plain");
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), message);
  }
}

}  // namespace
