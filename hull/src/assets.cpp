#include "hull/assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace hull {

std::optional<std::vector<std::uint8_t>> brotli_decode(Bytes compressed, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out(size);
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_out = out.size();
  std::uint8_t* next_out = out.data();
  // One call with all the input and all the room: anything but a finished stream that used every
  // input byte and filled the buffer exactly is corrupt data. A stream that wants more room than
  // recorded stops with NEEDS_MORE_OUTPUT instead of growing the buffer.
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view path) const {
  const AssetFile* file = table_.files.find(path);
  if (file == nullptr) return std::nullopt;
  return brotli_decode(file->compressed, file->size);
}

void EmbeddedAssets::iterate(const std::function<void(std::string_view, Bytes)>& visit) const {
  for (const auto& entry : table_.files.entries) visit(entry.key, entry.value.compressed);
}

std::vector<CspHash> EmbeddedAssets::page_hashes(std::string_view path) const {
  std::vector<CspHash> hashes(table_.script_hashes.begin(), table_.script_hashes.end());
  if (const auto* page = table_.page_hashes.find(path)) {
    hashes.insert(hashes.end(), page->begin(), page->end());
  }
  return hashes;
}

}  // namespace hull
