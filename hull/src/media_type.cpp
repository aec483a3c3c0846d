#include "media_type.hpp"

#include <array>

namespace hull {
namespace {

struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Only formats that plain text cannot start with by accident; text is typed by extension.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"sv},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"sv},
    Signature{0, "GIF87a"sv, "image/gif"sv},
    Signature{0, "GIF89a"sv, "image/gif"sv},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"sv},
    Signature{0, "%PDF-"sv, "application/pdf"sv},
    Signature{0, "wOFF"sv, "font/woff"sv},
    Signature{0, "wOF2"sv, "font/woff2"sv},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"sv},
    Signature{0, "OTTO\x00"sv, "font/otf"sv},
    Signature{0, "PK\x03\x04"sv, "application/zip"sv},
    Signature{0, "\x1F\x8B\x08"sv, "application/gzip"sv},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"sv},
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/webm"sv},
    Signature{0, "OggS\x00"sv, "audio/ogg"sv},
    Signature{0, "fLaC"sv, "audio/flac"sv},
    Signature{0, "ID3\x02\x00"sv, "audio/mpeg"sv},
    Signature{0, "ID3\x03\x00"sv, "audio/mpeg"sv},
    Signature{0, "ID3\x04\x00"sv, "audio/mpeg"sv},
};

bool has_at(std::span<const std::uint8_t> content, std::size_t offset, std::string_view magic) {
  if (content.size() < offset + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (content[offset + i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

// ISO media (MP4, AVIF) starts with its "ftyp" box: a big-endian size, then the name. Text can
// hold "ftyp" at that place ("var ftyp = 1;"), but its first four bytes never read as the size of
// a box that fits in the file.
bool starts_with_file_type_box(std::span<const std::uint8_t> content) {
  if (!has_at(content, 4, "ftyp")) return false;
  const std::uint32_t box_size = std::uint32_t{content[0]} << 24 | std::uint32_t{content[1]} << 16 |
                                 std::uint32_t{content[2]} << 8 | std::uint32_t{content[3]};
  return box_size >= 8 && box_size % 4 == 0 && box_size <= content.size();
}

}  // namespace

std::optional<std::string_view> sniff_media_type(std::span<const std::uint8_t> content) {
  // RIFF containers say what they hold in bytes 8 to 11.
  if (has_at(content, 0, "RIFF")) {
    if (has_at(content, 8, "WEBP")) return "image/webp";
    if (has_at(content, 8, "WAVE")) return "audio/wav";
    if (has_at(content, 8, "AVI ")) return "video/x-msvideo";
  }
  for (const Signature& s : kSignatures) {
    if (has_at(content, s.offset, s.magic)) return s.type;
  }
  if (starts_with_file_type_box(content)) {
    return has_at(content, 8, "avif") ? "image/avif" : "video/mp4";
  }
  return std::nullopt;
}

std::string_view media_type_from_extension(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? ""sv : name.substr(dot + 1);
  struct Row {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr Row kTable[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const Row& row : kTable) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

std::string_view media_type(std::string_view path, std::span<const std::uint8_t> content) {
  // SVG is text that sniffs as XML at best, so its extension decides.
  if (path.ends_with(".svg")) return media_type_from_extension(path);
  if (const auto sniffed = sniff_media_type(content)) return *sniffed;
  return media_type_from_extension(path);
}

}  // namespace hull
