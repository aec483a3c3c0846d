// gen_assets <front-end dir> <out.cpp> <namespace::symbol>
//
// Compresses every file of the front end into one brotli stream, finds a perfect hash for the
// request paths and writes a C++ source that defines `extern const hull::AssetTable <symbol>`
// as constant data. The same directory always gives byte-identical output, and an unchanged
// output file is left untouched so nothing downstream rebuilds.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hull/assets.hpp"
#include "sha256.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kBrotliQuality = 11;
constexpr int kBrotliWindowBits = 22;
// Keys per bucket on average; small buckets make displacements quick to find.
constexpr std::size_t kBucketLoad = 5;
constexpr int kMaxHashKeyAttempts = 100000;

struct Asset {
  std::string key;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> compressed;
};

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<std::array<std::uint32_t, 2>> displacements;
  std::vector<std::size_t> slot_of;  // asset index -> entry index
};

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
  std::size_t size = std::max<std::size_t>(BrotliEncoderMaxCompressedSize(bytes.size()), 64);
  std::vector<std::uint8_t> out(size);
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                             bytes.data(), &size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::vector<Asset> collect(const fs::path& root) {
  std::vector<Asset> assets;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    Asset asset;
    asset.key = "/" + fs::relative(item.path(), root).generic_string();
    asset.bytes = read_file(item.path());
    assets.push_back(std::move(asset));
  }
  // The walk order is the file system's; sorting makes the output independent of it.
  std::sort(assets.begin(), assets.end(),
            [](const Asset& a, const Asset& b) { return a.key < b.key; });
  for (Asset& asset : assets) asset.compressed = compress(asset.bytes);
  return assets;
}

// A fixed sequence of candidate hash keys (splitmix64), so the chosen key is reproducible.
std::uint64_t candidate_hash_key(std::uint64_t attempt) {
  std::uint64_t z = 0x7a11'71c0'a55e'75d1ULL + attempt * 0x9e37'79b9'7f4a'7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebULL;
  return z ^ (z >> 31);
}

// Hash-and-displace: group keys into buckets by g, then, largest bucket first, find a pair
// (d1, d2) that sends every key of the bucket to a still free entry.
std::optional<PerfectHash> try_hash_key(const std::vector<std::string>& keys,
                                        std::uint64_t hash_key) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  const std::size_t bucket_count = (keys.size() + kBucketLoad - 1) / kBucketLoad;
  std::vector<hull::PhfHashes> hashes;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    hashes.push_back(hull::phf_hash(keys[i], hash_key));
    buckets[hashes.back().g % bucket_count].push_back(i);
  }
  std::vector<std::size_t> order(bucket_count);
  for (std::size_t b = 0; b < bucket_count; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  PerfectHash result;
  result.hash_key = hash_key;
  result.displacements.assign(bucket_count, {0, 0});
  result.slot_of.assign(keys.size(), 0);
  std::vector<bool> taken(n, false);
  std::vector<std::uint32_t> slots;
  for (const std::size_t b : order) {
    if (buckets[b].empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        slots.clear();
        for (const std::size_t i : buckets[b]) {
          const std::uint32_t slot = hull::phf_index(hashes[i], d1, d2, n);
          if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
          slots.push_back(slot);
        }
        if (slots.size() != buckets[b].size()) continue;
        for (std::size_t k = 0; k < slots.size(); ++k) {
          taken[slots[k]] = true;
          result.slot_of[buckets[b][k]] = slots[k];
        }
        result.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  for (int attempt = 0; attempt < kMaxHashKeyAttempts; ++attempt) {
    if (auto found = try_hash_key(keys, candidate_hash_key(attempt))) return *found;
  }
  throw std::runtime_error("no perfect hash found for the front-end paths");
}

// Application scripts first, then minified bundles (vendored libraries), each group by key: a
// fixed order that does not depend on how the file system lists the directory.
std::vector<const Asset*> script_order(const std::vector<Asset>& assets) {
  std::vector<const Asset*> scripts;
  for (const Asset& asset : assets) {
    if (asset.key.ends_with(".js")) scripts.push_back(&asset);
  }
  std::stable_sort(scripts.begin(), scripts.end(), [](const Asset* a, const Asset* b) {
    return !a->key.ends_with(".min.js") && b->key.ends_with(".min.js");
  });
  return scripts;
}

// Every byte outside a conservative set is written as a three-digit octal escape, which never
// runs into the following character.
std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
        std::string_view("/._-+'=@,~ ").find(c) != std::string_view::npos) {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    }
  }
  return out + "\"";
}

std::string string_view_expr(std::string_view text) {
  return "std::string_view{" + cpp_string_literal(text) + ", " + std::to_string(text.size()) + "}";
}

std::string hex64(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%016llxULL", static_cast<unsigned long long>(value));
  return buffer;
}

std::string generate(const std::vector<Asset>& assets, const std::string& symbol) {
  std::string ns, name = symbol;
  if (const auto cut = symbol.rfind("::"); cut != std::string::npos) {
    ns = symbol.substr(0, cut);
    name = symbol.substr(cut + 2);
  }

  std::vector<std::string> keys;
  for (const Asset& asset : assets) keys.push_back(asset.key);
  const PerfectHash phf =
      assets.empty() ? PerfectHash{candidate_hash_key(0), {}, {}} : build_perfect_hash(keys);
  std::vector<const Asset*> by_slot(assets.size());
  for (std::size_t i = 0; i < assets.size(); ++i) by_slot[phf.slot_of[i]] = &assets[i];

  std::ostringstream out;
  out << "// Generated by gen_assets from the front-end directory. Do not edit.\n"
         "#include <array>\n#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
         "#include \"hull/assets.hpp\"\n\n";
  if (!ns.empty()) out << "namespace " << ns << " {\n";
  out << "namespace {\n\n";

  for (std::size_t slot = 0; slot < by_slot.size(); ++slot) {
    const Asset& asset = *by_slot[slot];
    out << "// " << cpp_string_literal(asset.key) << ": " << asset.bytes.size() << " -> "
        << asset.compressed.size() << " bytes\n";
    out << "constexpr std::uint8_t kFile" << slot << "[] = {";
    for (std::size_t i = 0; i < asset.compressed.size(); ++i) {
      out << (i % 20 == 0 ? "\n    " : " ") << static_cast<int>(asset.compressed[i]) << ",";
    }
    out << "\n};\n\n";
  }

  if (!assets.empty()) {
    out << "constexpr std::array<std::uint32_t, 2> kDisplacements[] = {\n";
    for (const auto& [d1, d2] : phf.displacements) out << "    {{" << d1 << "u, " << d2 << "u}},\n";
    out << "};\n\n";
    out << "constexpr hull::PhfEntry<hull::AssetFile> kEntries[] = {\n";
    for (std::size_t slot = 0; slot < by_slot.size(); ++slot) {
      out << "    {" << string_view_expr(by_slot[slot]->key)
          << ", hull::AssetFile{hull::Bytes{kFile" << slot << "}, " << by_slot[slot]->bytes.size()
          << "u}},\n";
    }
    out << "};\n\n";
  }

  const std::vector<const Asset*> scripts = script_order(assets);
  if (!scripts.empty()) {
    out << "constexpr hull::CspHash kScriptHashes[] = {\n";
    for (const Asset* script : scripts) {
      out << "    {hull::CspHash::Kind::Script, "
          << string_view_expr(hull::csp_sha256_source(script->bytes)) << "},  // "
          << cpp_string_literal(script->key) << "\n";
    }
    out << "};\n\n";
  }

  out << "}  // namespace\n\n";
  out << "extern const hull::AssetTable " << name << ";\n";
  out << "constinit const hull::AssetTable " << name << "{\n";
  out << "    hull::PhfMap<hull::AssetFile>{" << hex64(phf.hash_key) << ", "
      << (assets.empty() ? "{}, {}" : "kDisplacements, kEntries") << "},\n";
  out << "    " << (scripts.empty() ? "std::span<const hull::CspHash>{}" : "kScriptHashes")
      << ",\n";
  // No page carries hashes of its own; the map is empty but keyed like the file map.
  out << "    hull::PhfMap<std::span<const hull::CspHash>>{" << hex64(phf.hash_key)
      << ", {}, {}},\n";
  out << "};\n";
  if (!ns.empty()) out << "\n}  // namespace " << ns << "\n";
  return out.str();
}

void write_if_changed(const fs::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text) return;
  }
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_assets <front-end dir> <out.cpp> <namespace::symbol>\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    if (!fs::is_directory(root)) throw std::runtime_error(root.string() + " is not a directory");
    write_if_changed(argv[2], generate(collect(root), argv[3]));
  } catch (const std::exception& e) {
    std::cerr << "gen_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
