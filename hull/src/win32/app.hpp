#pragma once
// The running application on Win32: one object that lives until the process ends.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hull/builder.hpp"
#include "window.hpp"

namespace hull {

struct Builder::State {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler handler = [](Invoke) { return false; };
  std::optional<DriverHooks> driver;
};

namespace win32 {

// Pages are served from an http origin on a ".localhost" host, named after the shell.
inline constexpr std::string_view kOrigin = "http://hull.localhost";

class App {
 public:
  App(Builder::State state, Context context);

  Result<void> build();
  // Runs the event loop on the calling thread; ends the process when the last window closes.
  [[noreturn]] void run();

 private:
  void create_windows();
  Result<void> create_webview(Window& window);
  void window_closed(Window& window);

  Context context_;
  Builder::State state_;
  std::optional<std::string> webview_version_;
  std::vector<std::unique_ptr<Window>> windows_;
};

}  // namespace win32
}  // namespace hull
