#pragma once
// Images between the shell's RGBA form and gdk-pixbuf. Needs no display.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <span>
#include <string>

#include "gtk.handle.hpp"
#include "hull/ui.hpp"

namespace hull::gtk {

// PNG, JPEG, ICO and whatever else the installed pixbuf loaders read.
Result<RgbaImage> decode_image_bytes(std::span<const std::uint8_t> bytes);
Result<RgbaImage> decode_image_file(const std::string& path);
// A pixbuf with its own copy of the pixels.
GObjectPtr<GdkPixbuf> pixbuf_of(const RgbaImage& image);

}  // namespace hull::gtk
