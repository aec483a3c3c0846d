#pragma once
// The compiled-in asset table: a perfect-hash map from request path to one brotli stream per
// file (with the size it decodes to), plus content-security hashes. Everything it refers to is
// read-only program data; the value itself is a handful of spans and copies for free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hull {

using Bytes = std::span<const std::uint8_t>;

struct CspHash {
  enum class Kind { Script, Style };
  Kind kind;
  std::string_view value;  // "'sha256-<base64>'"
};

// One file of the table: its brotli stream and the exact size of the bytes it decodes to, recorded
// when the table was built so serving allocates once.
struct AssetFile {
  Bytes compressed;
  std::size_t size;
};

template <class V>
struct PhfEntry {
  std::string_view key;
  V value;
};

// Split hash of one key under a map's hash key: SipHash-1-3 (128-bit), keys k0 = 0, k1 = key.
struct PhfHashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};
PhfHashes phf_hash(std::string_view key, std::uint64_t hash_key);

// Index an entry must sit at for a given displacement pair; the single formula shared by the
// generator and the lookup.
inline std::uint32_t phf_index(const PhfHashes& h, std::uint32_t d1, std::uint32_t d2,
                               std::uint32_t entry_count) {
  return (d2 + h.f1 * d1 + h.f2) % entry_count;
}

template <class V>
struct PhfMap {
  std::uint64_t hash_key;
  std::span<const std::array<std::uint32_t, 2>> displacements;
  std::span<const PhfEntry<V>> entries;

  // One hash, one bucket, one entry.
  const V* find(std::string_view key) const {
    if (displacements.empty()) return nullptr;
    const PhfHashes h = phf_hash(key, hash_key);
    const auto& d = displacements[h.g % displacements.size()];
    const auto& entry =
        entries[phf_index(h, d[0], d[1], static_cast<std::uint32_t>(entries.size()))];
    return entry.key == key ? &entry.value : nullptr;
  }
};

// The value start-up builds: three members, all references into read-only data.
struct AssetTable {
  PhfMap<AssetFile> files;
  std::span<const CspHash> script_hashes;
  PhfMap<std::span<const CspHash>> page_hashes;
};

// The table as the shell sees it.
class Assets {
 public:
  virtual ~Assets() = default;
  virtual void setup() {}
  // A fresh buffer with the uncompressed file; nothing for an unknown path or a bad stream.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view path) const = 0;
  virtual void iterate(
      const std::function<void(std::string_view key, Bytes compressed)>& visit) const = 0;
  virtual std::vector<CspHash> page_hashes(std::string_view path) const = 0;
};

class EmbeddedAssets final : public Assets {
 public:
  explicit EmbeddedAssets(AssetTable table) : table_(table) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override;
  void iterate(const std::function<void(std::string_view, Bytes)>& visit) const override;
  std::vector<CspHash> page_hashes(std::string_view path) const override;
  const AssetTable& table() const { return table_; }

 private:
  AssetTable table_;
};

// Decodes one whole brotli stream into a buffer of exactly `size` bytes; nothing when the stream
// is corrupt or truncated, has bytes after its end, or decodes to any other size (the table and
// its data disagree, so neither can be trusted).
std::optional<std::vector<std::uint8_t>> brotli_decode(Bytes compressed, std::size_t size);

// What the shell answers for one request to the application origin.
struct AssetResponse {
  int status = 200;
  std::string_view mime_type;
  std::vector<std::uint8_t> body;
};

// `path` is the request URL with the origin removed (it may still carry "?" and "#").
AssetResponse serve_asset(const Assets& assets, std::string_view path);

}  // namespace hull
