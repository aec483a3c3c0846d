// The main window as tallvik configures it, through the Win32 back end, with no web view after
// it. Prints whether the window's small icon has the pixels of the program's icon group at
// 16 x 16 (read in this process: Wine does not share an icon's pixels with other processes),
// then ends with the message loop's status once the window is closed.
#include <cstdio>

#include "config.hpp"
#include "icon_pixels.hpp"
#include "win32/window.hpp"
#include "window_icon.hpp"

int main() {
  const hull::Config config = tallvik::make_config();
  auto window = hull::win32::Window::create(config.app.windows.front(), tallvik::kWindowIcon,
                                            [](hull::win32::Window&) { PostQuitMessage(0); });
  if (!window) return 2;

  const auto resource = static_cast<HICON>(LoadImageW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  const auto shown =
      reinterpret_cast<HICON>(SendMessageW(window.value()->hwnd(), WM_GETICON, ICON_SMALL, 0));
  const probe::Pixels expected = probe::pixels_of(resource);
  const probe::Pixels got = probe::pixels_of(shown);
  std::printf("small-icon=%dx%d %s\n", got.width, got.height,
              expected.bgra.empty() ? "no icon resource" : probe::compare(got, expected).c_str());
  std::fflush(stdout);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
