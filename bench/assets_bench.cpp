// In-process cost of the asset table: the lookup (one hash, one bucket, one entry) and a get(),
// which decompresses anew on every call into a buffer of the recorded size.

#include <benchmark/benchmark.h>

#include "hull/assets.hpp"

namespace tallvik {
extern const hull::AssetTable kAssetTable;
}

namespace {

void lookup_hit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tallvik::kAssetTable.files.find("/index.html"));
}
BENCHMARK(lookup_hit);

void lookup_miss(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tallvik::kAssetTable.files.find("/nothing/here"));
}
BENCHMARK(lookup_miss);

void get_page(benchmark::State& state) {
  const hull::EmbeddedAssets assets(tallvik::kAssetTable);
  for (auto _ : state) benchmark::DoNotOptimize(assets.get("/index.html"));
}
BENCHMARK(get_page);

void get_script(benchmark::State& state) {
  const hull::EmbeddedAssets assets(tallvik::kAssetTable);
  for (auto _ : state) benchmark::DoNotOptimize(assets.get("/index.js"));
}
BENCHMARK(get_script);

void get_library(benchmark::State& state) {
  const hull::EmbeddedAssets assets(tallvik::kAssetTable);
  for (auto _ : state) benchmark::DoNotOptimize(assets.get("/html2canvas.min.js"));
}
BENCHMARK(get_library);

// What the scheme handler does for the largest file: lookup, decode, media type.
void serve_library(benchmark::State& state) {
  const hull::EmbeddedAssets assets(tallvik::kAssetTable);
  for (auto _ : state) benchmark::DoNotOptimize(hull::serve_asset(assets, "/html2canvas.min.js"));
}
BENCHMARK(serve_library);

// A path that is not a file: four lookups, then the start page.
void serve_fallback(benchmark::State& state) {
  const hull::EmbeddedAssets assets(tallvik::kAssetTable);
  for (auto _ : state) benchmark::DoNotOptimize(hull::serve_asset(assets, "/nothing/here?x=1"));
}
BENCHMARK(serve_fallback);

}  // namespace
