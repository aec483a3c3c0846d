#include "images.hpp"

#include <algorithm>
#include <vector>

namespace hull::gtk {
namespace {

using GErrorHandle = CHandle<GError, g_error_free>;

Result<RgbaImage> rgba_of(GdkPixbuf* pixbuf) {
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    return Error{"the image's pixel format is not supported"};
  }
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const std::span<const std::uint8_t> data(gdk_pixbuf_read_pixels(pixbuf),
                                           gdk_pixbuf_get_byte_length(pixbuf));
  return rgba_from_rows(data, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)),
                        gdk_pixbuf_get_n_channels(pixbuf));
}

}  // namespace

Result<RgbaImage> decode_image_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<bool> rows_drawn;  // outlives the loader that writes to it
  auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  // Some loaders (PNG among them) take a file cut short without a word and leave the rows they
  // never got blank; the rows they report as drawn tell whether the whole picture came.
  g_signal_connect(
      loader.get(), "area-updated",
      G_CALLBACK(+[](GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
        auto& rows = *static_cast<std::vector<bool>*>(data);
        for (gint row = std::max(0, y); row < y + height; ++row) {
          if (static_cast<std::size_t>(row) >= rows.size()) rows.resize(row + 1);
          rows[static_cast<std::size_t>(row)] = true;
        }
      }),
      &rows_drawn);
  GErrorHandle error;
  // The loader reports a broken image either while reading or when it is closed; it must be
  // closed in every case, or it complains when it goes.
  const bool written =
      gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), error.out());
  GErrorHandle close_error;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), close_error.out());
  if (!written || !closed) {
    const GError* reason = error ? error.get() : close_error.get();
    return Error{std::string("the bytes are not an image that can be read: ") +
                 (reason ? reason->message : "unknown format")};
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return Error{"the bytes are not an image that can be read: no picture in them"};
  const auto height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
  if (!rows_drawn.empty() &&
      (rows_drawn.size() < height ||
       !std::all_of(rows_drawn.begin(), rows_drawn.begin() + static_cast<long>(height),
                    [](bool drawn) { return drawn; }))) {
    return Error{"the bytes are not an image that can be read: the image data ends early"};
  }
  return rgba_of(pixbuf);
}

Result<RgbaImage> decode_image_file(const std::string& path) {
  GErrorHandle error;
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_file(path.c_str(), error.out()));
  if (!pixbuf) {
    return Error{"cannot read the image " + path + ": " +
                 (error ? error->message : "unknown format")};
  }
  return rgba_of(pixbuf.get());
}

GObjectPtr<GdkPixbuf> pixbuf_of(const RgbaImage& image) {
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace hull::gtk
