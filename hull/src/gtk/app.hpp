#pragma once
// The running application on GTK/WebKitGTK: one object that lives until the process ends.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"
#include "hull/builder.hpp"
#include "hull/runtime.hpp"

namespace hull {

struct Builder::State {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler handler = [](Invoke) { return false; };
  std::optional<DriverHooks> driver;
};

namespace gtk {

inline constexpr const char* kScheme = "hull";
inline constexpr const char* kOrigin = "hull://localhost";
inline constexpr const char* kIpcScheme = "ipc";

class Driver;

struct Window {
  std::string label;
  GtkWindow* window = nullptr;        // owned by GTK's toplevel list
  WebKitWebView* web_view = nullptr;  // owned by the window
  GObjectPtr<WebKitUserContentManager> scripts;
  // The menu bar, once the page gave the window one (menus.cpp): the box that holds it above the
  // web view, and the accelerators of its items.
  std::shared_ptr<MenuNode> menu;
  GtkWidget* menu_box = nullptr;  // owned by the window
  GtkWidget* menu_bar = nullptr;  // owned by menu_box
  GObjectPtr<GtkAccelGroup> accelerators;
};

class Trays;

class App final : public Runtime {
 public:
  App(Builder::State state, Context context);
  ~App() override;

  Result<void> build();
  void create_windows();
  // The open window with that label, or showing that web view; nothing when there is none.
  Window* window_labeled(std::string_view label) const;
  Window* window_showing(const WebKitWebView* view) const;

  Context context;
  Builder::State state;
  GObjectPtr<WebKitWebContext> web_context;
  std::string invoke_key;  // per run; never logged or shown
  std::vector<std::unique_ptr<Window>> windows;
  std::unique_ptr<Driver> driver;
  std::unique_ptr<Trays> trays;  // tray.cpp
  guint menus_refresh = 0;       // idle source that shows changed menus anew

  // Runtime (runtime.cpp).
  AppFacts app_facts() const override;
  void open_url(std::string url, std::optional<std::string> program, Done done) override;
  void open_path(std::string path, std::optional<std::string> program, Done done) override;
  void reveal_items(std::vector<std::string> paths, Done done) override;
  Result<std::string> directory(BaseDirectory directory) const override;
  std::string current_directory() const override;
  std::vector<std::string> window_labels() const override;
  std::optional<WindowInfo> window_info(std::string_view label) const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> current_monitor(std::string_view window_label) const override;
  std::optional<PhysicalPosition> cursor_position() const override;
  bool toggle_maximize(std::string_view window_label) override;
  std::vector<WebviewInfo> webviews() const override;
  // Images, menus, the tray (menus.cpp, tray.cpp).
  Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<RgbaImage> load_image(const std::string& path) const override;
  Result<void> set_window_menu(std::string_view window_label,
                               std::shared_ptr<MenuNode> menu) override;
  Result<void> popup_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu,
                          std::optional<std::pair<double, double>> at) override;
  void menus_changed() override;
  Result<void> update_tray(const TrayIcon& tray) override;
  void remove_tray(std::string_view id) override;
  void refresh_tray_menus();

 protected:
  void evaluate_script(std::string_view webview_label, const std::string& script) override;

 private:
  Result<Window*> create_window(const WindowConfig& config);
  GObjectPtr<WebKitUserContentManager> bridge_scripts(const WindowConfig& config);
};

// Runs `body`, turning an escaping exception into a fatal report: no exception may unwind
// through GLib's C frames.
template <class F>
auto guarded(F&& body) noexcept -> decltype(body());

// The shell's own plug-ins (app, event, path, window, webview, image, menu, tray, resources).
std::vector<std::unique_ptr<Plugin>> builtin_plugins(App& app);

// A GTK menu (or menu bar) drawn from the model; its items report to the application. With
// `accelerators`, the items' key bindings go into that group.
GtkWidget* build_menu(App& app, const MenuNode& menu, bool bar, std::string window_label,
                      GtkAccelGroup* accelerators);

// Downloads: destination chosen by the shell, never replacing an existing file.
void attach_download_handling(App& app);

// The application origin's scheme.
void serve_scheme_request(App& app, WebKitURISchemeRequest* request);

// The IPC origin's scheme.
void serve_ipc_request(App& app, WebKitURISchemeRequest* request);

// Origin ("scheme://host[:port]") of a URL, or "null" when it has none.
std::string origin_of(const char* uri);

}  // namespace gtk
}  // namespace hull

#include "hull/fatal.hpp"

template <class F>
auto hull::gtk::guarded(F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& error) {
    hull::fatal("uncaught exception in an event handler", error.what());
  } catch (...) {
    hull::fatal("uncaught exception in an event handler");
  }
}
