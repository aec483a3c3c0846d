#pragma once
// Reads an icon's pixels back from the system, to compare two icons as the system sees them.

#include <windows.h>

#include <string>
#include <vector>

namespace probe {

// The icon's colour pixels as 32-bit BGRA rows, top to bottom, and its size.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgra;
};

inline Pixels pixels_of(HICON icon) {
  Pixels pixels;
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return pixels;
  BITMAP bitmap{};
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
    pixels.width = bitmap.bmWidth;
    pixels.height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    pixels.bgra.resize(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, bitmap.bmHeight, pixels.bgra.data(), &format,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return pixels;
}

inline std::string compare(const Pixels& got, const Pixels& expected) {
  if (got.bgra.empty()) return "none";
  if (got.width != expected.width || got.height != expected.height) return "size differs";
  std::size_t differing = 0;
  for (std::size_t at = 0; at < got.bgra.size(); ++at) {
    if (got.bgra[at] != expected.bgra[at]) ++differing;
  }
  return differing == 0 ? "same" : std::to_string(differing) + " bytes differ";
}

}  // namespace probe
