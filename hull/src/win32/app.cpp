#include "app.hpp"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "error_dialog.hpp"
#include "hull/fatal.hpp"
#include "webview_loader.hpp"

namespace hull {

Builder::Builder() : state_(std::make_unique<State>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  state_->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  state_->handler = nullptr;  // the old handler goes before the new one takes its place
  state_->handler = std::move(handler);
  return *this;
}

Builder& Builder::driver(DriverHooks hooks) {
  state_->driver = std::move(hooks);
  return *this;
}

Result<void> Builder::run(Context context) && {
  // The application lives until the process ends; nothing of it is freed before that.
  auto* app = new win32::App(std::move(*state_), std::move(context));
  if (auto built = app->build(); !built) return built;
  app->run();
}

namespace win32 {
namespace {

// Posted to the main thread before the loop starts: the first thing the loop does.
constexpr UINT kLoopReady = WM_APP + 1;

}  // namespace

App::App(Builder::State state, Context context)
    : context_(std::move(context)), state_(std::move(state)) {}

Result<void> App::build() {
  // The shell's handlers (the default browser among them) may use COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) return Error{"cannot initialise COM on the main thread"};
  webview_version_ = installed_webview_version();
  return {};
}

void App::run() {
  PostThreadMessageW(GetCurrentThreadId(), kLoopReady, 0, 0);
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) break;
    if (message.hwnd == nullptr && message.message == kLoopReady) {
      create_windows();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The last window is gone: the process ends here and never returns to the application.
  std::fflush(nullptr);
  std::_Exit(0);
}

void App::create_windows() {
  for (const WindowConfig& config : context_.config.app.windows) {
    if (!config.create) continue;
    auto window = Window::create(config, context_.default_window_icon,
                                 [this](Window& closed) { window_closed(closed); });
    if (!window) fatal("Failed to setup app", window.error().message);
    windows_.push_back(std::move(window).value());
    if (auto webview = create_webview(*windows_.back()); !webview) {
      fatal("Failed to setup app", webview.error().message);
    }
  }
}

Result<void> App::create_webview(Window&) {
  if (!webview_version_) {
    show_missing_webview_dialog();
    return Error{
        "the WebView2 Runtime cannot be found: it must be installed before this program can "
        "run"};
  }
  // The web view needs the WebView2 SDK's interface definitions, which this build was made
  // without; nothing else can stand in for them.
  return Error{"this Windows build has no web view (WebView2 Runtime " + *webview_version_ +
               " is installed, but the build carries no WebView2 interfaces)"};
}

void App::window_closed(Window& window) {
  const auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const auto& open) { return open.get() == &window; });
  if (found != windows_.end()) windows_.erase(found);
  if (windows_.empty()) PostQuitMessage(0);
}

}  // namespace win32
}  // namespace hull
