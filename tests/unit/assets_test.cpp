/*
 * Tests the generated asset tables and their parts: a perfect-hash map from URL key to file, one
 * Brotli stream per file with its decoded size, and a list of CSP script hashes. Parameterized
 * tests hold both generated tables against their front-end directories. Hand-built maps and
 * streams cover empty, single-entry, corrupt and wrongly sized entries. The last tests check
 * SHA-256, Base64 and the quoted CSP source built from them.
 */
#include "hull/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sha256.hpp"

namespace fixture {
extern const hull::AssetTable kAssetTable;
}
namespace tallvik {
extern const hull::AssetTable kAssetTable;
}

namespace {

namespace fs = std::filesystem;
using ByteVector = std::vector<std::uint8_t>;

ByteVector read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under `dir`, keyed as the table keys it.
std::map<std::string, ByteVector> files_on_disk(const fs::path& dir) {
  std::map<std::string, ByteVector> files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_regular_file()) {
      // For dir/lib/util.js the key is "/lib/util.js": a leading slash and forward slashes on
      // every system.
      files["/" + fs::relative(item.path(), dir).generic_string()] = read_file(item.path());
    }
  }
  return files;
}

ByteVector bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Quality 5 and a 22-bit window, the window the tables' own streams are checked for below. `size`
// starts at the encoder's bound plus slack and comes back as the bytes actually written.
ByteVector brotli_compress(const ByteVector& input) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size()) + 16;
  ByteVector out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// ---- both generated tables: the fixture and the real front end -------------------------------

struct TableCase {
  const char* name;
  const hull::AssetTable* table;
  const char* dir;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class AssetTableTest : public testing::TestWithParam<TableCase> {
 protected:
  const hull::AssetTable& table() const { return *GetParam().table; }
  // Reads the whole directory anew on each call.
  std::map<std::string, ByteVector> files() const { return files_on_disk(GetParam().dir); }
};

// The table must hold exactly the directory's files: the same count, each key found with its
// recorded size, and get() returning the file's bytes.
TEST_P(AssetTableTest, HoldsEveryFileAndNothingElse) {
  const auto files = this->files();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(table().files.entries.size(), files.size());
  const hull::EmbeddedAssets assets(table());
  for (const auto& [key, bytes] : files) {
    SCOPED_TRACE(key);
    const hull::AssetFile* file = table().files.find(key);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, bytes.size());
    const auto got = assets.get(key);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, bytes);
  }
}

// The generator must store each entry exactly where the lookup formula sends its key.
TEST_P(AssetTableTest, EveryEntrySitsAtTheIndexItsKeyHashesTo) {
  const auto& map = table().files;
  ASSERT_FALSE(map.displacements.empty());
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    const auto h = hull::phf_hash(map.entries[i].key, map.hash_key);
    // The displacement pair is picked by h.g modulo the number of pairs. phf_index combines the
    // hash with that pair and the entry count, and the result must be the entry's own position.
    const auto& d = map.displacements[h.g % map.displacements.size()];
    EXPECT_EQ(hull::phf_index(h, d[0], d[1], static_cast<std::uint32_t>(map.entries.size())), i)
        << map.entries[i].key;
  }
}

// Each key must miss once it is changed slightly: the case of every letter flipped, the last
// character dropped, one character added, a NUL appended, the first character dropped, or a slash
// appended. find() must therefore compare the whole key.
TEST_P(AssetTableTest, RejectsNearMisses) {
  for (const auto& entry : table().files.entries) {
    const std::string key(entry.key);
    std::string other_case = key;
    std::transform(other_case.begin(), other_case.end(), other_case.begin(), [](unsigned char c) {
      return std::isupper(c) ? std::tolower(c) : std::toupper(c);
    });
    const std::string misses[] = {
        other_case,    key.substr(0, key.size() - 1),
        key + "x",     key + std::string(1, '\0'),
        key.substr(1), key + "/",
    };
    for (const std::string& miss : misses) {
      EXPECT_EQ(table().files.find(miss), nullptr) << "'" << key << "' found as '" << miss << "'";
    }
  }
}

TEST_P(AssetTableTest, StoresOneBrotliStreamWithA22BitWindowPerFile) {
  for (const auto& entry : table().files.entries) {
    SCOPED_TRACE(entry.key);
    const auto& stream = entry.value.compressed;
    ASSERT_FALSE(stream.empty());
    if (stream.size() == 1) continue;  // the one-byte empty stream declares no real window
    // Stream header, least significant bit first: 1, then 3 bits of (window bits - 17).
    EXPECT_EQ(stream[0] & 0x0F, 0x0B);
    // The header check above works like this: 0x0B is 1011 in binary, so the low bit is 1 and the
    // next three bits are 101, i.e. 5, and 5 + 17 = 22 window bits. The stream must also decode to
    // exactly its recorded size.
    EXPECT_TRUE(hull::brotli_decode(stream, entry.value.size).has_value());
  }
}

TEST_P(AssetTableTest, HasAScriptHashForEveryScript) {
  std::multiset<std::string> expected;
  for (const auto& [key, bytes] : files()) {
    // Each .js file on disk gives one expected hash. A multiset keeps two scripts with equal bytes
    // as two hashes.
    if (key.ends_with(".js")) expected.insert(hull::csp_sha256_source(bytes));
  }
  std::multiset<std::string> actual;
  for (const hull::CspHash& hash : table().script_hashes) {
    EXPECT_EQ(hash.kind, hull::CspHash::Kind::Script);
    // 53 characters: "'sha256-" (8), the 44-character Base64 of a 32-byte digest, and the closing
    // quote.
    EXPECT_EQ(hash.value.size(), 53u);
    actual.emplace(hash.value);
  }
  EXPECT_EQ(actual, expected);
}

// The per-page map is empty but shares the files map's hash key. page_hashes() for "/index.html"
// still returns every script hash, in table order.
TEST_P(AssetTableTest, PageHashMapIsEmptyUnderTheSameKey) {
  const auto& pages = table().page_hashes;
  EXPECT_TRUE(pages.displacements.empty());
  EXPECT_TRUE(pages.entries.empty());
  EXPECT_EQ(pages.hash_key, table().files.hash_key);
  EXPECT_EQ(pages.find("/index.html"), nullptr);

  const hull::EmbeddedAssets assets(table());
  const auto hashes = assets.page_hashes("/index.html");
  ASSERT_EQ(hashes.size(), table().script_hashes.size());
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    EXPECT_EQ(hashes[i].value, table().script_hashes[i].value);
  }
}

TEST_P(AssetTableTest, IterateVisitsEveryEntryInEntryOrder) {
  const hull::EmbeddedAssets assets(table());
  std::vector<std::string> keys;
  assets.iterate([&](std::string_view key, hull::Bytes compressed) {
    keys.emplace_back(key);
    // iterate() hands out the table's own compressed bytes: the data pointers match those that
    // find() returns.
    EXPECT_EQ(compressed.data(), table().files.find(key)->compressed.data());
  });
  ASSERT_EQ(keys.size(), table().files.entries.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], table().files.entries[i].key);
}

// The lambda names the two instances "fixture" and "frontend" in test names.
INSTANTIATE_TEST_SUITE_P(
    AssetTables, AssetTableTest,
    testing::Values(TableCase{"fixture", &fixture::kAssetTable, FIXTURE_FRONTEND},
                    TableCase{"frontend", &tallvik::kAssetTable, FRONTEND_DIR}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// ---- the real front end ------------------------------------------------------------------------

TEST(AssetRealTableTest, ServesThePageTheScriptAndTheLibrary) {
  const auto& files = tallvik::kAssetTable.files;
  for (const char* key : {"/index.html", "/index.js", "/html2canvas.min.js"}) {
    EXPECT_NE(files.find(key), nullptr) << key;
  }
}

// The page script first, the library after it.
TEST(AssetRealTableTest, ScriptHashesAreThePageScriptThenTheLibrary) {
  const fs::path dir = FRONTEND_DIR;
  const auto& hashes = tallvik::kAssetTable.script_hashes;
  ASSERT_GE(hashes.size(), 2u);
  EXPECT_EQ(hashes[0].value, hull::csp_sha256_source(read_file(dir / "index.js")));
  EXPECT_EQ(hashes[1].value, hull::csp_sha256_source(read_file(dir / "html2canvas.min.js")));

  // The bytes get() returns are the ones the first hash names.
  const auto script = hull::EmbeddedAssets(tallvik::kAssetTable).get("/index.js");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(hull::csp_sha256_source(*script), hashes[0].value);
}

TEST(AssetRealTableTest, LibraryIsStoredCompressed) {
  const auto* file = tallvik::kAssetTable.files.find("/html2canvas.min.js");
  ASSERT_NE(file, nullptr);
  const auto original = read_file(fs::path(FRONTEND_DIR) / "html2canvas.min.js");
  // The stored stream must be under a quarter of the original size.
  EXPECT_LT(file->compressed.size() * 4, original.size());
}

// The fixture's scripts: own scripts by key, minified bundles after them.
TEST(AssetFixtureTableTest, ScriptHashOrderPutsMinifiedBundlesLast) {
  const fs::path dir = FIXTURE_FRONTEND;
  const auto& hashes = fixture::kAssetTable.script_hashes;
  // Exactly three scripts, in this order.
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0].value, hull::csp_sha256_source(read_file(dir / "app.js")));
  EXPECT_EQ(hashes[1].value, hull::csp_sha256_source(read_file(dir / "lib/util.js")));
  EXPECT_EQ(hashes[2].value, hull::csp_sha256_source(read_file(dir / "vendor.min.js")));
}

TEST(AssetFixtureTableTest, EmptyFileGivesAnEmptyBufferNotNothing) {
  const auto got = hull::EmbeddedAssets(fixture::kAssetTable).get("/empty.txt");
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got->empty());
}

// ---- maps and streams built by hand -------------------------------------------------------------

TEST(AssetMapTest, EmptyMapFindsNothing) {
  // Fields in order are hash key, displacement pairs and entries. With no entries, find() returns
  // null for any key, the empty one included.
  const hull::PhfMap<hull::AssetFile> map{0x1234, {}, {}};
  EXPECT_EQ(map.find("/index.html"), nullptr);
  EXPECT_EQ(map.find(""), nullptr);

  // A table with nothing in it: no file, nothing to iterate and no page hashes.
  const hull::EmbeddedAssets assets(hull::AssetTable{map, {}, {0x1234, {}, {}}});
  EXPECT_FALSE(assets.get("/index.html").has_value());
  int visited = 0;
  assets.iterate([&](std::string_view, hull::Bytes) { ++visited; });
  EXPECT_EQ(visited, 0);
  EXPECT_TRUE(assets.page_hashes("/index.html").empty());
}

// With a single entry every key lands on it, so only the full comparison can reject.
TEST(AssetMapTest, SingleEntryComparesTheWholeKey) {
  // A single pair with arbitrary values, so whatever a key hashes to, it lands on entry 0.
  static constexpr std::array<std::uint32_t, 2> kDisplacements[] = {{7, 3}};
  static constexpr std::uint8_t kValue[] = {1};
  static constexpr hull::PhfEntry<hull::AssetFile> kEntries[] = {
      {"/a.js", {hull::Bytes{kValue}, 1}}};
  const hull::PhfMap<hull::AssetFile> map{42, kDisplacements, kEntries};
  EXPECT_NE(map.find("/a.js"), nullptr);
  for (const char* miss : {"/a.j", "/a.jss", "/A.js", "/b.js", ""}) {
    EXPECT_EQ(map.find(miss), nullptr) << miss;
  }
}

TEST(AssetBrotliTest, RoundTripsTextAndIncompressibleData) {
  std::string text;
  // Repetitive text with non-ASCII letters, which compresses well.
  for (int i = 0; i < 20000; ++i) text += "Faktúra " + std::to_string(i) + ", ";
  ByteVector noise(100000);
  std::uint32_t state = 12345;
  for (auto& b : noise) {
    // A linear congruential step; the top byte of each state gives data that is close to random.
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  // The empty input and a single byte are covered as well.
  for (const ByteVector& original : {bytes_of(text), noise, ByteVector{}, bytes_of("x")}) {
    SCOPED_TRACE(original.size());
    const auto decoded = hull::brotli_decode(brotli_compress(original), original.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, original);
  }
}

TEST(AssetBrotliTest, BadStreamsGiveNothing) {
  const std::size_t size = 5007;
  // 5000 'a' characters plus the 7 letters of "tallvik" give the 5007 bytes of `size`.
  const ByteVector good = brotli_compress(bytes_of(std::string(5000, 'a') + "tallvik"));
  ASSERT_GT(good.size(), 4u);
  ASSERT_TRUE(hull::brotli_decode(good, size).has_value());
  ByteVector trailing = good;
  // A valid stream followed by one stray byte.
  trailing.push_back(0);

  const struct {
    const char* name;
    ByteVector stream;
  } cases[] = {
      {"empty", {}},
      {"truncated", ByteVector(good.begin(), good.end() - 2)},
      {"first half", ByteVector(good.begin(), good.begin() + good.size() / 2)},
      {"bytes after the stream", trailing},
      // Window field 000 followed by 001: a reserved header value.
      {"reserved header", {0x11, 0x00, 0x00, 0x00}},
      {"text, not brotli", bytes_of("<!doctype html><html></html>")},
  };
  for (const auto& c : cases) {
    // Each stream must fail outright rather than yield partial output.
    EXPECT_FALSE(hull::brotli_decode(c.stream, size).has_value()) << c.name;
  }
}

TEST(AssetBrotliTest, CorruptEntryIsTreatedAsMissing) {
  // One pair {0, 0} and one entry, so "/index.html" lands on it.
  static constexpr std::array<std::uint32_t, 2> kDisplacements[] = {{0, 0}};
  static constexpr std::uint8_t kGarbage[] = {'n', 'o', 't', ' ', 'b', 'r'};
  static constexpr hull::PhfEntry<hull::AssetFile> kEntries[] = {
      {"/index.html", {hull::Bytes{kGarbage}, 6}}};
  const hull::EmbeddedAssets assets(
      hull::AssetTable{{7, kDisplacements, kEntries}, {}, {7, {}, {}}});
  // The bytes are not a Brotli stream, so get() yields nothing rather than the raw bytes.
  EXPECT_FALSE(assets.get("/index.html").has_value());

  // serve_asset treats the corrupt start page like a missing one: status 500 and the not-found
  // message.
  const hull::AssetResponse response = hull::serve_asset(assets, "/");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.mime_type, "text/plain");
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "asset not found: index.html");
}

// A table whose recorded size disagrees with its stream, either way, is corrupt: the entry is
// refused as if it were missing, never served cut short or with a tail of zeros.
TEST(AssetBrotliTest, DecodedSizeMismatchIsRefusedAsCorrupt) {
  static const ByteVector kPage = bytes_of("<!doctype html><title>Faktúra</title>");
  static const ByteVector kStream = brotli_compress(kPage);
  static constexpr std::array<std::uint32_t, 2> kDisplacements[] = {{0, 0}};
  // Exact size, one short, one over, zero, and four times the size; only the exact size may
  // decode.
  for (const std::size_t size :
       {kPage.size(), kPage.size() - 1, kPage.size() + 1, std::size_t{0}, kPage.size() * 4}) {
    SCOPED_TRACE(size);
    const hull::PhfEntry<hull::AssetFile> entries[] = {
        {"/index.html", {hull::Bytes{kStream}, size}}};
    const hull::EmbeddedAssets assets(
        hull::AssetTable{{7, kDisplacements, entries}, {}, {7, {}, {}}});
    const auto got = assets.get("/index.html");
    if (size == kPage.size()) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, kPage);
    } else {
      EXPECT_FALSE(got.has_value());
      EXPECT_EQ(hull::serve_asset(assets, "/").status, 500);
    }
  }
}

// ---- content hashes
// -------------------------------------------------------------------------------

std::string hex(const hull::Sha256Digest& digest) {
  // Lowercase hex, high nibble first, two characters per byte.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const auto b : digest) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

ByteVector patterned(std::size_t n) {
  ByteVector bytes(n);
  // Byte i is i × 7 modulo 256; for example i = 37 gives 259 − 256 = 3.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  return bytes;
}

TEST(AssetContentHashTest, Sha256MatchesReferenceDigests) {
  const struct {
    ByteVector input;
    const char* digest;
  } cases[] = {
      // FIPS 180-2 examples.
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {bytes_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {ByteVector(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths on either side of the padding edges (55/56 and 64 bytes per block).
      {patterned(55), "576a1bf8d4478657e6dc4af9398544765c2a92cde28478b019235cfed315fc09"},
      {patterned(56), "9b20501dfd1d99161c257950f3444f3e49230c351c5c8e0943ef369f85f5205d"},
      {patterned(63), "30b345906b493f06f69444b6521113511c242f30e29840462950035043682f1e"},
      {patterned(64), "d8bc63b4fc1156e5e7d95a418b9bf54cd3174bedbc2db40f74895349b229b3c0"},
      {patterned(65), "1ee23b0fbcaecc1aff4a9e8f1645f35ab2c8e13609cd73b68df8b5e3f63ce073"},
      {patterned(119), "7a6589821178918ca8d9edaba5abfc1e9b2669564f4469b66885379c1530b2c8"},
      {patterned(120), "655250427d56b1b0eeb8497d21428704273458a01772d6881b65c0abac0f8a98"},
  };
  // 55 is the longest message that fits one 64-byte block with its one-byte end marker and 8-byte
  // length (55 + 1 + 8 = 64). At 56 a second block is needed, and 119 and 120 straddle the same
  // edge for two blocks.
  for (const auto& c : cases) {
    EXPECT_EQ(hex(hull::sha256(c.input)), c.digest) << "length " << c.input.size();
  }
}

// Every 3 input bytes become 4 characters. One or two leftover bytes give "==" or "=" padding, as
// "f" gives "Zg==".
TEST(AssetContentHashTest, Base64MatchesRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(hull::base64_encode(bytes_of(input)), expected) << input;
  }
  // These bytes make the output use '+' and '/', the two non-alphanumeric characters of the
  // alphabet.
  EXPECT_EQ(hull::base64_encode(ByteVector{0xfb, 0xff, 0xbf}), "+/+/");
}

TEST(AssetContentHashTest, CspSourceQuotesTheBase64Digest) {
  // The Base64 SHA-256 digest follows "sha256-", and the whole is wrapped in single quotes.
  const std::string source = hull::csp_sha256_source(bytes_of("abc"));
  EXPECT_EQ(source, "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(source.size(), 53u);
}

}  // namespace
