#pragma once
// The GTK 3 / WebKitGTK 4.1 back end. Private to the shell, and to the Linux test programs that
// need to reach the toolkit's own objects.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "gtk.handle.hpp"
#include "gtk.signal.hpp"

namespace hull::gtk {

inline constexpr const char* kScheme = "hull";
inline constexpr std::string_view kOrigin = "hull://localhost";
inline constexpr const char* kIpcScheme = "ipc";

// One open window and its web view; dropped when the window is destroyed.
struct WindowRecord {
  std::string label;
  GObjectPtr<GtkWidget> window;
  GObjectPtr<WebKitWebView> web_view;
  std::vector<Connection> signals;
  // The menu bar, once the page gave the window one (gtk.menu.cpp): the box that holds it above
  // the web view, and the accelerators of its items.
  std::shared_ptr<MenuNode> menu;
  GtkWidget* menu_box = nullptr;  // owned by the window
  GtkWidget* menu_bar = nullptr;  // owned by menu_box
  GObjectPtr<GtkAccelGroup> accelerators;
};

class Trays;

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;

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

  // Images, menus, the tray (gtk.image.cpp, gtk.menu.cpp, gtk.tray.cpp).
  Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<RgbaImage> load_image(const std::string& path) const override;
  Result<void> set_window_menu(std::string_view window_label,
                               std::shared_ptr<MenuNode> menu) override;
  Result<void> popup_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu,
                          std::optional<std::pair<double, double>> at) override;
  void menus_changed() override;
  Result<void> update_tray(const TrayIcon& tray, const RgbaImage* fallback_icon) override;
  void remove_tray(std::string_view id) override;

  // The window with that label, or the one showing that web view; null when there is none.
  const WindowRecord* window_labeled(std::string_view label) const;
  const WindowRecord* window_showing(const WebKitWebView* view) const;
  // The web view with that label (each window holds one, carrying the window's label).
  WebKitWebView* web_view(std::string_view label) const;
  const std::vector<std::unique_ptr<WindowRecord>>& windows() const { return windows_; }
  App& app() { return *app_; }
  // The engine state shared by every web view; programs that measure the shell register schemes
  // of their own on it.
  WebKitWebContext* web_context() const { return web_context_.get(); }

 private:
  void window_destroyed(GtkWidget* widget);
  WindowRecord* window_record(std::string_view label);
  void refresh_tray_menus();

  App* app_ = nullptr;
  GObjectPtr<WebKitWebContext> web_context_;
  std::vector<Connection> signals_;
  std::vector<std::unique_ptr<WindowRecord>> windows_;
  std::unique_ptr<Trays> trays_;  // made with the first tray icon
  guint menus_refresh_ = 0;       // idle source that draws changed menus anew
};

// A GTK menu (or menu bar) drawn from the model; its items report to the App. With
// `accelerators`, the items' key bindings go into that group.
GtkWidget* build_menu(GtkBackend& backend, const MenuNode& menu, bool bar, std::string window_label,
                      GtkAccelGroup* accelerators);

// Hands every download of the context to the App for its destination and outcome.
Connection attach_downloads(GtkBackend& backend, WebKitWebContext* context);

// Takes file drags on the window's web view away from the engine and tells the App about them.
void attach_drag_drop(App& app, const WindowRecord& window);

// Sets WM_NAME as UTF8_STRING as well, so tools that read only WM_NAME see the title in any
// locale (GTK leaves it out when the title cannot be written in the locale's character set).
void set_window_name_property(GtkWidget* window);

}  // namespace hull::gtk
