#pragma once
// The Win32 back end: windows, the message loop, the desktop. The web view itself (WebView2) is
// not part of this build: creating a window's web view fails, after the "Error" dialog when no
// WebView2 run time is installed.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "win32.handle.hpp"
#include "win32.window.hpp"

namespace hull::win32 {

// Pages are served from an http origin on a ".localhost" host named after the shell.
inline constexpr std::string_view kOrigin = "http://hull.localhost";

class Win32Backend final : public Backend {
 public:
  Win32Backend() = default;
  ~Win32Backend() override;

  void initialize() override;
  Result<void> start(App& app, const Context& context) override;
  void run() override;
  void quit() override;
  void post(std::function<void()> task) override;
  std::string_view app_origin() const override { return kOrigin; }

  Result<void> create_window(const WindowSetup& setup) override;
  void evaluate_script(std::string_view webview_label, const std::string& script) override;
  std::optional<WindowInfo> window_info(std::string_view label) const override;
  void set_maximized(std::string_view label, bool maximized) override;
  std::vector<WebviewInfo> webviews() const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> current_monitor(std::string_view window_label) const override;
  std::optional<PhysicalPosition> cursor_position() const override;

  void open_url(std::string url, std::optional<std::string> program, Runtime::Done done) override;
  void open_path(std::string path, std::optional<std::string> program, Runtime::Done done) override;
  void reveal_items(std::vector<std::string> paths, Runtime::Done done) override;
  Result<std::string> directory(BaseDirectory directory,
                                std::string_view identifier) const override;
  std::string current_directory() const override;
  std::string downloads_folder() const override;

 private:
  struct Record {
    std::string label;
    std::unique_ptr<Window> window;
  };
  const Record* record_of(std::string_view label) const;
  void window_destroyed(Window& window);
  // Hands `outcome` to `done` from the loop, after the caller's work.
  void answer(Runtime::Done done, Result<void> outcome);

  App* app_ = nullptr;
  std::optional<Image> window_icon_;
  std::optional<std::string> webview_version_;
  Handle<HWND, DestroyWindow> tasks_;  // message-only window that runs posted tasks
  bool com_ready_ = false;
  std::vector<Record> windows_;
};

}  // namespace hull::win32
