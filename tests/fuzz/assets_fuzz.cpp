// The compiled-in asset table (the unit tests' fixture front end). Input: a request path. A
// lookup finds the entry whose key is exactly the input or nothing, and serving a request
// answers with the file on disk that the fallbacks pick.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "hull/assets.hpp"
#include "media_type.hpp"
#include "request_path.hpp"

namespace fixture {
extern const hull::AssetTable kAssetTable;
}

namespace {

using ByteVector = std::vector<std::uint8_t>;

// The fixture front end as it is on disk, keyed as the table keys it.
const std::map<std::string, ByteVector>& files_on_disk() {
  static const auto files = [] {
    namespace fs = std::filesystem;
    std::map<std::string, ByteVector> out;
    for (const auto& item : fs::recursive_directory_iterator(FIXTURE_FRONTEND)) {
      if (!item.is_regular_file()) continue;
      std::ifstream in(item.path(), std::ios::binary);
      out["/" + fs::relative(item.path(), FIXTURE_FRONTEND).generic_string()] =
          ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (out.size() != fixture::kAssetTable.files.entries.size()) {
      std::fprintf(stderr, "the fixture table is stale: rebuild it\n");
      std::abort();
    }
    return out;
  }();
  return files;
}

// Looks a key up the slow way: every entry compared.
template <class V>
const V* scan(const hull::PhfMap<V>& map, std::string_view key) {
  for (const auto& entry : map.entries) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const hull::AssetTable& table = fixture::kAssetTable;
  const auto& disk = files_on_disk();

  FUZZ_CHECK(table.files.find(input) == scan(table.files, input), shown);
  FUZZ_CHECK(table.page_hashes.find(input) == scan(table.page_hashes, input), shown);

  const hull::EmbeddedAssets assets(table);
  const auto file = assets.get(input);
  const auto on_disk = disk.find(std::string(input));
  FUZZ_CHECK(file.has_value() == (on_disk != disk.end()), shown);
  if (file) FUZZ_CHECK(*file == on_disk->second, shown);

  // Serving: the first of path, path.html, path/index.html and index.html that is a file.
  const std::string path = hull::request_path(input);
  const hull::AssetResponse response = hull::serve_asset(assets, input);
  FUZZ_CHECK(response.status == 200, shown);
  bool served = false;
  for (const std::string& key :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    const auto found = disk.find(key);
    if (found == disk.end()) continue;
    FUZZ_CHECK(response.body == found->second, shown + " should serve " + key);
    FUZZ_CHECK(response.mime_type == hull::media_type(key, found->second), shown);
    served = true;
    break;
  }
  FUZZ_CHECK(served, shown);
  return 0;
}
