#include "gtk.image.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace hull::gtk {
namespace {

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

// The PNG loader reports every row it decodes, top to bottom.
bool all_rows(const std::vector<bool>& rows, int height) {
  return rows.size() >= static_cast<std::size_t>(height) &&
         std::all_of(rows.begin(), rows.begin() + height, [](bool drawn) { return drawn; });
}

// The JPEG loader reports the rows it never got as drawn (grey), so the end-of-image marker tells
// instead. It must follow the last start-of-scan marker: a thumbnail in the file's metadata has
// an end marker of its own, and scan data never holds the bytes FF D9.
bool jpeg_has_end(std::span<const std::uint8_t> bytes) {
  std::size_t last_scan = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xff && bytes[i + 1] == 0xda) last_scan = i;
  }
  for (std::size_t i = last_scan; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xff && bytes[i + 1] == 0xd9) return true;
  }
  return false;
}

}  // namespace

Result<RgbaImage> decode_image_bytes(std::span<const std::uint8_t> bytes) {
  std::vector<bool> rows_drawn;  // outlives the loader that writes to it
  auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  // The loaders take a file cut short without a word and leave the rest of the picture blank or
  // grey; for PNG the rows it reports as drawn tell whether the whole picture came.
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
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader.get());
  const std::string format_name =
      format ? std::unique_ptr<gchar, decltype(&g_free)>(gdk_pixbuf_format_get_name(format), g_free)
                   .get()
             : "";
  if ((format_name == "png" && !all_rows(rows_drawn, gdk_pixbuf_get_height(pixbuf))) ||
      (format_name == "jpeg" && !jpeg_has_end(bytes))) {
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
