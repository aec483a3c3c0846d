// The main window as tallvik configures it, through the Win32 back end's window and event loop,
// with no web view after it. Prints whether the window's small icon has the pixels of the
// program's icon group at 16 x 16 (read in this process: Wine does not share an icon's pixels
// with other processes), then ends with status 0 once the window is closed and the loop quit.
#include <cstdio>

#include "backend.hpp"
#include "config.hpp"
#include "icon_pixels.hpp"
#include "win32/win32.window.hpp"
#include "window_icon.hpp"

int main() {
  const hull::Config config = tallvik::make_config();
  const std::unique_ptr<hull::Backend> backend = hull::make_backend();
  backend->initialize();
  auto window = hull::win32::Window::create(config.app.windows.front(), tallvik::kWindowIcon,
                                            [&](hull::win32::Window&) { backend->quit(); });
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

  backend->run();
  return 0;
}
