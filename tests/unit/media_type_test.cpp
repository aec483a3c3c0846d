/*
 * Tests hull::media_type, which picks a served file's Content-Type from its path and leading
 * bytes, and sniff_media_type, which recognises binary formats by their leading bytes. The cases
 * run through the parameterized MediaTypeTest. The first instance walks the extension table with
 * text content. The second shows that a recognised signature overrides the extension, except for
 * .svg, and that text or unknown bytes fall back to the extension. Test names come from each
 * case's path through NameByText.
 */
#include "media_type.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// expected is what media_type must return for this path and content together.
struct Case {
  const char* path;
  std::string content;
  const char* expected;
};

// PrintTo makes gtest show "path -> expected" for a failing parameterized case instead of the raw
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.path << " -> " << c.expected; }

class MediaTypeTest : public testing::TestWithParam<Case> {};

TEST_P(MediaTypeTest, TypesTheFile) {
  EXPECT_EQ(hull::media_type(GetParam().path, bytes_of(GetParam().content)), GetParam().expected);
}

// The bytes include NULs, so the length is given explicitly; constructing from the literal alone
// would stop at the first NUL.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
// Text with no signature, so only the extension can decide.
const std::string kText = "body { color: red }\n";

// The whole extension table, with text content so the extension decides.
INSTANTIATE_TEST_SUITE_P(
    MediaTypeExtensions, MediaTypeTest,
    testing::Values(
        Case{"/a.css", kText, "text/css"}, Case{"/a.less", kText, "text/css"},
        Case{"/a.sass", kText, "text/css"}, Case{"/a.styl", kText, "text/css"},
        Case{"/a.csv", "a,b\n1,2\n", "text/csv"},
        Case{"/index.html", "<!doctype html>", "text/html"},
        Case{"/favicon.ico", kText, "image/vnd.microsoft.icon"},
        Case{"/index.js", "const a = 1;", "text/javascript"},
        Case{"/html2canvas.min.js", "!function(){}()", "text/javascript"},
        Case{"/m.mjs", "export {}", "text/javascript"},
        Case{"/data.json", "{}", "application/json"},
        Case{"/data.jsonld", "{}", "application/ld+json"}, Case{"/clip.mp4", kText, "video/mp4"},
        Case{"/blob.bin", kText, "application/octet-stream"},
        Case{"/doc.rtf", "{\\rtf1}", "application/rtf"},
        Case{"/logo.svg", "<svg/>", "image/svg+xml"}, Case{"/notes.txt", "notes", "text/plain"},
        // Everything else is served as a page.
        Case{"/image.png", kText, "text/html"}, Case{"/README", kText, "text/html"},
        Case{"/dir.css/file", kText, "text/html"}, Case{"/archive.tar.gz", kText, "text/html"},
        Case{"/empty.txt", "", "text/plain"}),
    test_support::NameByText<&Case::path>());

// Sniffed types win even against an unrelated extension, so /icon.js holding icon bytes is served
// as an icon. Cut-short signatures such as three PNG bytes or "GIF8" are not recognised. Before
// "ftyp", the four-byte box sizes 0x18 and 0x1C are accepted, and /cut.mp4 still sniffs as mp4
// although it ends after the brand, while 0x0A is not accepted.
INSTANTIATE_TEST_SUITE_P(
    MediaTypeSniffing, MediaTypeTest,
    testing::Values(
        // Leading bytes win over the extension...
        Case{"/pixel.png", kPng, "image/png"}, Case{"/pixel.bin", kPng, "image/png"},
        Case{"/photo.txt", "\xFF\xD8\xFF\xE0", "image/jpeg"},
        Case{"/anim", "GIF89a\x01\x00", "image/gif"}, Case{"/old", "GIF87a", "image/gif"},
        Case{"/pic", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        Case{"/icon.js", std::string("\0\0\x01\0\x01\0", 6), "image/vnd.microsoft.icon"},
        Case{"/doc.html", "%PDF-1.7\n", "application/pdf"},
        Case{"/font.css", "wOF2\x00\x01", "font/woff2"}, Case{"/font", "wOFF", "font/woff"},
        Case{"/a.json", "PK\x03\x04", "application/zip"},
        Case{"/app", std::string("\0asm\x01\0\0\0", 8), "application/wasm"},
        Case{"/clip",
             std::string("\0\0\0\x18"
                         "ftypmp42\0\0\0\0mp42isom",
                         24),
             "video/mp4"},
        Case{"/still",
             std::string("\0\0\0\x1C"
                         "ftypavif\0\0\0\0avifmif1miaf",
                         28),
             "image/avif"},
        // ...except for SVG, which its extension types whatever it holds.
        Case{"/disguised.svg", kPng, "image/svg+xml"},
        // Text, and anything not recognised, falls back to the extension.
        Case{"/page.js", "<!doctype html>", "text/javascript"},
        Case{"/riff.txt", "RIFF but not a picture", "text/plain"},
        Case{"/short.css", "\x89PN", "text/css"}, Case{"/gif.txt", "GIF8", "text/plain"},
        Case{"/ID3.txt", "ID3 tags explained", "text/plain"},
        // "ftyp" where a media file names its first box, but in text: no box size fits.
        Case{"/app.js", "var ftyp = 1;\n", "text/javascript"},
        Case{"/cut.mp4",
             std::string("\0\0\0\x18"
                         "ftypmp42",
                         12),
             "video/mp4"},
        Case{"/odd.bin",
             std::string("\0\0\0\x0A"
                         "ftypmp42\0\0",
                         14),
             "application/octet-stream"}),
    test_support::NameByText<&Case::path>());

// Empty input, plain text, SVG markup and JSON yield no sniffed type, which leaves them to the
// extension.
TEST(MediaTypeSniffTest, RecognisesNothingInText) {
  for (const char* text : {"", "hello", "<svg xmlns='http://www.w3.org/2000/svg'/>", "{\"a\":1}"}) {
    EXPECT_FALSE(hull::sniff_media_type(bytes_of(text)).has_value()) << text;
  }
}

}  // namespace
