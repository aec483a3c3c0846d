// Media types. Input: the table key on the first line, the file's bytes after it. Checks: the
// extension table agrees with a reference map, only the last segment's extension counts, more
// bytes after a recognised start change nothing, and text is typed by its extension, never by
// sniffing, unless it starts with a format's own signature that is itself text.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "check.hpp"
#include "media_type.hpp"

namespace {

std::string_view reference_extension_type(std::string_view path) {
  static const std::map<std::string_view, std::string_view> kTypes = {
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
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const auto found = kTypes.find(name.substr(dot + 1));
  return found == kTypes.end() ? "text/html" : found->second;
}

const std::set<std::string_view> kBinaryTypes = {
    "image/png",        "image/jpeg",       "image/gif",       "image/vnd.microsoft.icon",
    "image/webp",       "image/avif",       "application/pdf", "font/woff",
    "font/woff2",       "font/ttf",         "font/otf",        "application/zip",
    "application/gzip", "application/wasm", "video/webm",      "video/mp4",
    "video/x-msvideo",  "audio/ogg",        "audio/flac",      "audio/mpeg",
    "audio/wav",
};

bool is_text(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(byte >= 0x20 && byte < 0x7f) && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// Formats whose signature is printable: a text file that starts so is taken for the format.
bool starts_with_text_signature(std::string_view bytes) {
  for (const std::string_view signature :
       {"%PDF-", "GIF87a", "GIF89a", "wOFF", "wOF2", "fLaC", "RIFF"}) {
    if (bytes.starts_with(signature)) return true;
  }
  return false;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const std::string_view path = fuzz::next_line(input);
  const std::string_view content = input;

  const std::string_view by_extension = hull::media_type_from_extension(path);
  FUZZ_CHECK(by_extension == reference_extension_type(path),
             shown + " -> " + std::string(by_extension));
  FUZZ_CHECK(hull::media_type_from_extension(
                 "/a.b/c.d/" + std::string(path.substr(path.rfind('/') + 1))) == by_extension,
             shown);

  const auto sniffed = hull::sniff_media_type(bytes_of(content));
  if (sniffed) FUZZ_CHECK(kBinaryTypes.count(*sniffed), shown + " -> " + std::string(*sniffed));
  // What follows a recognised start does not change what was recognised.
  if (sniffed) {
    FUZZ_CHECK(
        hull::sniff_media_type(bytes_of(std::string(content) + std::string(64, '\0'))) == sniffed,
        shown);
  }
  if (is_text(content) && !starts_with_text_signature(content)) {
    FUZZ_CHECK(!sniffed, shown + " sniffed as " + std::string(*sniffed));
  }

  const std::string_view type = hull::media_type(path, bytes_of(content));
  const std::string_view expected = path.ends_with(".svg") ? std::string_view("image/svg+xml")
                                    : sniffed              ? *sniffed
                                                           : by_extension;
  FUZZ_CHECK(type == expected, shown + " -> " + std::string(type));
  return 0;
}
