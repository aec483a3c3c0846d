#pragma once
// The narrow interface a platform back end implements (GTK/WebKitGTK under gtk/, Win32/WebView2
// under win32/). A back end turns toolkit events into calls on the App (app.hpp) and the App's
// decisions into toolkit calls; it decides nothing itself: no permission check, no routing, no
// naming policy. One back end is compiled in, chosen at build time; make_backend() creates it.
//
// Every member is called on the main thread, except post().

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hull/config.hpp"
#include "hull/context.hpp"
#include "hull/result.hpp"
#include "hull/runtime.hpp"

namespace hull {

class App;

// One window with its web view, as the App wants it.
struct WindowSetup {
  const WindowConfig& config;
  std::string start_url;             // absolute: the application origin + "/" + config.url
  std::vector<std::string> scripts;  // in order, at document start, into top-level pages only
  std::string script_pages;          // URL pattern of the pages that get them: "<origin>/*"
};

class Backend {
 public:
  virtual ~Backend() = default;

  // ---- life cycle -------------------------------------------------------------------------
  // Sets the toolkit up; a failure here is fatal and reported by the back end itself.
  virtual void initialize() = 0;
  // Creates the web engine's shared state for `context` and registers the two schemes, whose
  // requests go to app.serve_asset_request() and app.serve_ipc_request() from now on.
  virtual Result<void> start(App& app, const Context& context) = 0;
  // Runs the event loop until quit().
  virtual void run() = 0;
  virtual void quit() = 0;
  // Runs `task` on the main thread soon; callable from any thread.
  virtual void post(std::function<void()> task) = 0;

  // "hull://localhost" on GTK, "http://hull.localhost" on Windows.
  virtual std::string_view app_origin() const = 0;

  // ---- windows and web views ------------------------------------------------------------
  // The window is shown (per its config) and its web view starts loading `start_url`.
  virtual Result<void> create_window(const WindowSetup& setup) = 0;
  // Runs `script` in the page of the web view with that label; nothing when there is none.
  virtual void evaluate_script(std::string_view webview_label, const std::string& script) = 0;
  // What the toolkit knows of the window. The App fills in what the config decides
  // (maximizable, minimizable, a fixed theme); `theme` here is the desktop's.
  virtual std::optional<WindowInfo> window_info(std::string_view label) const = 0;
  virtual void set_maximized(std::string_view label, bool maximized) = 0;
  virtual std::vector<WebviewInfo> webviews() const = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::optional<MonitorInfo> current_monitor(std::string_view window_label) const = 0;
  virtual std::optional<PhysicalPosition> cursor_position() const = 0;

  // ---- the desktop ------------------------------------------------------------------------
  virtual void open_url(std::string url, std::optional<std::string> program,
                        Runtime::Done done) = 0;
  virtual void open_path(std::string path, std::optional<std::string> program,
                         Runtime::Done done) = 0;
  virtual void reveal_items(std::vector<std::string> paths, Runtime::Done done) = 0;
  virtual Result<std::string> directory(BaseDirectory directory,
                                        std::string_view identifier) const = 0;
  virtual std::string current_directory() const = 0;
  // The desktop's folder for downloads (the home folder when none is set up).
  virtual std::string downloads_folder() const = 0;

  // ---- images, menus, the tray ------------------------------------------------------------
  // The models are the App's (ui.hpp); the back end draws them, carries out predefined items
  // with its toolkit, and reports chosen items to app.menu_item_activated() and what the user
  // does to a tray icon to app.tray_event(). A back end without them yet answers each with
  // unavailable(), which the page receives as the command's error.
  virtual Result<RgbaImage> decode_image(std::span<const std::uint8_t> /*bytes*/) const {
    return unavailable("decoding images");
  }
  virtual Result<RgbaImage> load_image(const std::string& /*path*/) const {
    return unavailable("reading image files");
  }
  // The window's menu bar, in place of the one it had; null takes it away.
  virtual Result<void> set_window_menu(std::string_view /*window_label*/,
                                       std::shared_ptr<MenuNode> /*menu*/) {
    return unavailable("window menus");
  }
  // At a point of the window's web view in logical pixels, or where the pointer is.
  virtual Result<void> popup_menu(std::string_view /*window_label*/,
                                  std::shared_ptr<MenuNode> /*menu*/,
                                  std::optional<std::pair<double, double>> /*at*/) {
    return unavailable("pop-up menus");
  }
  // Some model changed: every menu shown is drawn anew.
  virtual void menus_changed() {}
  // Shows the tray icon `tray.id` or brings it up to date; `fallback_icon` when it has none.
  virtual Result<void> update_tray(const TrayIcon& /*tray*/, const RgbaImage* /*fallback_icon*/) {
    return unavailable("tray icons");
  }
  virtual void remove_tray(std::string_view /*id*/) {}

 protected:
  static Error unavailable(std::string_view what) {
    return Error{std::string(what) + " is not available on this desktop yet"};
  }
};

// The back end compiled into this program.
std::unique_ptr<Backend> make_backend();

}  // namespace hull
