#pragma once
// The media type an asset is served with: its leading bytes when they name a binary format,
// otherwise its extension.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hull {

// A binary format recognised from the first bytes of `content`; nothing for text and for
// anything unrecognised.
std::optional<std::string_view> sniff_media_type(std::span<const std::uint8_t> content);

// Type from the extension of the last segment of `path`; "text/html" for any extension not in
// the table (and for no extension).
std::string_view media_type_from_extension(std::string_view path);

// `path` is the table key of the file, `content` its uncompressed bytes.
std::string_view media_type(std::string_view path, std::span<const std::uint8_t> content);

}  // namespace hull
