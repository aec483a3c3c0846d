/*
 * Makes top-level windows of one shared class and sends their messages to the Window object that
 * owns them. create registers the class once and makes the window with the default procedure. It
 * then stores the object's address in GWLP_USERDATA and switches to `procedure`, which reads the
 * address back on each message; sizing, the icon and showing follow. The address is cleared in
 * WM_NCDESTROY and in the destructor, so no message reaches a destroyed object. The closed
 * callback runs once, after the system has destroyed the window, and only on that path.
 */
#include "win32.window.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "guarded.hpp"
#include "win32.text.hpp"

namespace hull::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"hull-window";
constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

// The function-local static registers the class once per process, and every later call reuses the
// result, a failure included.
Result<void> register_class() {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) return Error{"cannot register the window class"};
  return {};
}

// Logical to physical pixels, rounded: 800 logical pixels at 144 dpi are 800 × 144 / 96 = 1200.
int scaled(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * dpi / kDefaultDpi));
}

DWORD style_for(const WindowConfig& config) {
  // WS_CLIPCHILDREN keeps the frame's painting out of the areas of its child windows.
  DWORD style = WS_CLIPCHILDREN;
  if (config.decorations) {
    style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    if (config.minimizable) style |= WS_MINIMIZEBOX;
    if (config.maximizable) style |= WS_MAXIMIZEBOX;
  } else {
    style |= WS_POPUP;
  }
  if (config.resizable) style |= WS_THICKFRAME;
  return style;
}

DWORD extended_style_for(const WindowConfig& config) {
  DWORD style = WS_EX_APPWINDOW;
  if (config.always_on_top) style |= WS_EX_TOPMOST;
  // A tool window is kept off the taskbar, and WS_EX_APPWINDOW would force it on, so skip_taskbar
  // swaps the one for the other.
  if (config.skip_taskbar) style = (style & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW;
  return style;
}

}  // namespace

Handle<HICON, DestroyIcon> icon_from_rgba(const Image& image) {
  const auto width = static_cast<LONG>(image.width);
  const auto height = static_cast<LONG>(image.height);
  // The size check keeps the copy loop below inside `rgba`: a 16×16 image needs exactly 1024
  // bytes.
  if (width <= 0 || height <= 0 || image.rgba.size() != image.width * image.height * 4u) {
    return {};
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;  // rows top to bottom, as the image has them
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // With these masks a pixel sits in memory as blue, green, red, alpha, the order the loop writes.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  Handle<HBITMAP, DeleteObject> colour(CreateDIBSection(
      nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || bits == nullptr) return {};
  // Icons keep straight alpha, like the image; only the channel order differs.
  auto* pixels = static_cast<std::uint8_t*>(bits);
  for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
    pixels[at + 0] = image.rgba[at + 2];
    pixels[at + 1] = image.rgba[at + 1];
    pixels[at + 2] = image.rgba[at + 0];
    pixels[at + 3] = image.rgba[at + 3];
  }
  // An all-zero mask: the alpha channel alone decides what shows.
  const std::vector<std::uint8_t> mask_bits(
      static_cast<std::size_t>((width + 15) / 16 * 2 * height));
  // Rows of a monochrome bitmap are padded to 16 bits: a width of 20 gives (20 + 15) / 16 × 2 = 4
  // bytes per row.
  Handle<HBITMAP, DeleteObject> mask(CreateBitmap(width, height, 1, 1, mask_bits.data()));
  if (!mask) return {};
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  // CreateIconIndirect copies both bitmaps, so the Handles may delete theirs on return.
  return Handle<HICON, DestroyIcon>(CreateIconIndirect(&info));
}

Result<std::unique_ptr<Window>> Window::create(const WindowConfig& config,
                                               std::optional<Image> icon,
                                               std::function<void(Window&)> closed) {
  if (auto registered = register_class(); !registered) return registered.error();
  // Built with new because the constructor is private to this class.
  std::unique_ptr<Window> window(new Window(std::move(closed)));
  const DWORD style = style_for(config);
  const DWORD extended_style = extended_style_for(config);
  const std::wstring title = widen(config.title);
  const HWND hwnd = CreateWindowExW(extended_style, kWindowClass, title.c_str(), style,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // On failure the half-built object is freed with no window attached.
  if (hwnd == nullptr) {
    return Error{"cannot create the window: " + system_error_text(GetLastError())};
  }
  window->hwnd_ = Handle<HWND, DestroyWindow>(hwnd);
  // The object's address is stored before the procedure is switched, so the first message
  // `procedure` sees already finds its object. Messages sent while CreateWindowExW ran went to
  // DefWindowProcW.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::procedure));

  // The configured size is the client area's, in logical pixels at the window's monitor scale.
  const UINT dpi = GetDpiForWindow(hwnd);
  // Example: an 800×600 configuration at 144 dpi gives a 1200×900 client area, which
  // AdjustWindowRectExForDpi grows by the frame of this style.
  RECT frame{0, 0, scaled(config.width, dpi), scaled(config.height, dpi)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, extended_style, dpi);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // A position is used only when both coordinates are given; otherwise SWP_NOMOVE keeps the
  // system's placement and the CW_USEDEFAULT values are ignored.
  if (config.x && config.y) {
    x = scaled(*config.x, dpi);
    y = scaled(*config.y, dpi);
  } else {
    flags |= SWP_NOMOVE;  // the window system placed it
  }
  SetWindowPos(hwnd, nullptr, x, y, frame.right - frame.left, frame.bottom - frame.top, flags);

  if (icon) {
    // The window keeps the icon because the window uses it while it exists; one handle serves as
    // both the small and the big icon.
    window->icon_ = icon_from_rgba(*icon);
    if (window->icon_) {
      const auto handle = reinterpret_cast<LPARAM>(window->icon_.get());
      SendMessageW(hwnd, WM_SETICON, ICON_SMALL, handle);
      SendMessageW(hwnd, WM_SETICON, ICON_BIG, handle);
    }
  }

  if (config.visible) {
    int show = config.focus ? SW_SHOW : SW_SHOWNOACTIVATE;
    // Maximized is applied only to a visible window, and SW_SHOWMAXIMIZED activates it even when
    // focus was not asked for.
    if (config.maximized) show = SW_SHOWMAXIMIZED;
    ShowWindow(hwnd, show);
    if (config.focus) SetForegroundWindow(hwnd);
  }
  return window;
}

Window::~Window() {
  // Clearing the address before `hwnd_` destroys the window sends the destruction messages to
  // DefWindowProcW instead of this object. So a window destroyed through this destructor never
  // runs `closed_`.
  if (hwnd_) SetWindowLongPtrW(hwnd_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK Window::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  // Messages for a window with no object, or one that is gone, get the default handling.
  return guarded([&] { return window->handle(message, wparam, lparam); });
}

LRESULT Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND hwnd = hwnd_.get();
  switch (message) {
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the system's suggestion keeps the logical size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      // The suggested rectangle comes in `lparam`, already sized for the new DPI.
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY: {
      // The default handling runs first, while the handle is still valid.
      const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
      // The handle no longer exists; releasing it keeps the Handle from destroying it a second
      // time.
      hwnd_.release();  // the system has destroyed it
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // The callback may destroy this object, so it runs from a local copy.
      if (auto closed = std::move(closed_)) closed(*this);
      return result;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace hull::win32
