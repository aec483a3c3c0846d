/*
 * Checks the icon files against each other. The compiled-in window icon must match the 32-pixel
 * PNG pixel for pixel, each PNG must have the size its file name states, and the Windows .ico must
 * list 16, 32 and 256-pixel images. decode reads a PNG through gdk-pixbuf into tightly packed
 * RGBA, so it can be compared byte by byte with the embedded image. Paths start from ICONS_DIR, a
 * macro the build must define.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "window_icon.hpp"

namespace {

// rgba holds width*height*4 bytes in row order, with no row padding.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes a PNG on its own, reading pixel by pixel through the row stride.
Decoded decode(const std::string& path) {
  Decoded out;
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(path.c_str(), &error);
  // On a load failure the test is marked failed but goes on with an empty Decoded, so the size
  // checks that follow fail in turn.
  if (image == nullptr) {
    ADD_FAILURE() << path << ": " << (error ? error->message : "?");
    if (error) g_error_free(error);
    return out;
  }
  out.width = gdk_pixbuf_get_width(image);
  out.height = gdk_pixbuf_get_height(image);
  const int channels = gdk_pixbuf_get_n_channels(image);
  // Rows may be padded, so each pixel is located through the row stride rather than through
  // width*channels.
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guint8* pixels = gdk_pixbuf_read_pixels(image);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const guint8* p = pixels + y * stride + x * channels;
      out.rgba.push_back(p[0]);
      out.rgba.push_back(p[1]);
      out.rgba.push_back(p[2]);
      // A file without an alpha channel gets 255, fully opaque, so three- and four-channel files
      // compare the same way.
      out.rgba.push_back(channels == 4 ? p[3] : 255);
    }
  }
  g_object_unref(image);
  return out;
}

const std::string kIcons = ICONS_DIR;

TEST(Icon, WindowIconIsThe32PixelLogoAsStraightRgba) {
  const hull::Image& icon = tallvik::kWindowIcon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32*32 pixels at 4 bytes each gives 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);

  const Decoded png = decode(kIcons + "/32x32.png");
  ASSERT_EQ(png.rgba.size(), 4096u);
  // The two size assertions make both buffers 4096 bytes long, which std::equal relies on because
  // it reads the second range by the first one's length.
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), png.rgba.begin()));

  // The logo does not fill its square: a transparent corner, an opaque middle.
  EXPECT_EQ(icon.rgba[3], 0);
  // Byte (16*32+16)*4+3 = 2115 is the alpha of the pixel in row 16, column 16; byte 3 is the alpha
  // of the top-left pixel.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(Icon, PngFilesHaveTheSizesTheirNamesSay) {
  // The @2x file is the double-density variant, so its images are 256 pixels square.
  const std::pair<const char*, int> files[] = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, size] : files) {
    const Decoded png = decode(kIcons + "/" + name);
    EXPECT_EQ(png.width, size) << name;
    EXPECT_EQ(png.height, size) << name;
  }
}

TEST(Icon, WindowsIconCarriesA16PixelImage) {
  std::ifstream in(kIcons + "/icon.ico", std::ios::binary);
  // Reads the whole file into memory; a missing file gives an empty vector, and the size assertion
  // below then fails.
  const std::vector<std::uint8_t> ico((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(ico.size(), 6u);
  // Header: reserved 0, type 1 (icon), image count; then 16-byte entries whose first two bytes
  // are width and height (0 meaning 256).
  EXPECT_EQ(ico[0] | ico[1] << 8, 0);
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);
  const std::size_t count = ico[4] | ico[5] << 8;
  // Makes sure every directory entry lies inside the file before the loop indexes into it.
  ASSERT_GE(ico.size(), 6 + 16 * count);
  std::set<int> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &ico[6 + 16 * i];
    EXPECT_EQ(entry[0], entry[1]) << "image " << i << " is not square";
    // The set keeps one copy of each size, so only the presence of the needed sizes is checked;
    // extra or repeated images are allowed.
    sizes.insert(entry[0] == 0 ? 256 : entry[0]);
  }
  EXPECT_TRUE(sizes.count(16));
  EXPECT_TRUE(sizes.count(32));
  EXPECT_TRUE(sizes.count(256));
}

}  // namespace
