// The main window as tallvik configures it, through the Win32 back end, with no web view after
// it: the process ends with the message loop's status once the window is closed.
#include "config.hpp"
#include "win32/window.hpp"
#include "window_icon.hpp"

int main() {
  const hull::Config config = tallvik::make_config();
  auto window = hull::win32::Window::create(config.app.windows.front(), tallvik::kWindowIcon,
                                            [](hull::win32::Window&) { PostQuitMessage(0); });
  if (!window) return 2;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
