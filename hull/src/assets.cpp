#include "hull/assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace hull {

std::optional<std::vector<std::uint8_t>> brotli_decode(Bytes compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  // Text compresses several times over, so the compressed size is only a first guess; the
  // buffer doubles until the stream is done.
  std::vector<std::uint8_t> out(compressed.empty() ? 1 : compressed.size());
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::size_t total_out = 0;
  for (;;) {
    std::size_t available_out = out.size() - total_out;
    std::uint8_t* next_out = out.data() + total_out;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    total_out = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean this is not the one stream it should be.
        if (available_in != 0) return std::nullopt;
        out.resize(total_out);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input given: the stream is truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view path) const {
  const Bytes* compressed = table_.files.find(path);
  if (compressed == nullptr) return std::nullopt;
  return brotli_decode(*compressed);
}

void EmbeddedAssets::iterate(const std::function<void(std::string_view, Bytes)>& visit) const {
  for (const auto& entry : table_.files.entries) visit(entry.key, entry.value);
}

std::vector<CspHash> EmbeddedAssets::page_hashes(std::string_view path) const {
  std::vector<CspHash> hashes(table_.script_hashes.begin(), table_.script_hashes.end());
  if (const auto* page = table_.page_hashes.find(path)) {
    hashes.insert(hashes.end(), page->begin(), page->end());
  }
  return hashes;
}

}  // namespace hull
