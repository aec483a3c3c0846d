#pragma once
// A top-level Win32 window made from a window's configuration: title, size in logical pixels at
// the monitor's scale, frame, and the default icon.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "hull/config.hpp"
#include "hull/context.hpp"
#include "hull/result.hpp"
#include "win32.handle.hpp"

namespace hull::win32 {

class Window {
 public:
  // `closed` runs once the system has destroyed the window.
  static Result<std::unique_ptr<Window>> create(const WindowConfig& config,
                                                std::optional<Image> icon,
                                                std::function<void(Window&)> closed);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hwnd() const { return hwnd_.get(); }

 private:
  explicit Window(std::function<void(Window&)> closed) : closed_(std::move(closed)) {}
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  Handle<HWND, DestroyWindow> hwnd_;
  Handle<HICON, DestroyIcon> icon_;
  std::function<void(Window&)> closed_;
};

// Straight RGBA rows (top to bottom) as an icon; nothing when the system refuses it.
Handle<HICON, DestroyIcon> icon_from_rgba(const Image& image);

}  // namespace hull::win32
