#pragma once
// What a plug-in may ask of the running application: facts about the application, its windows
// and web views, the desktop (default handlers, the file manager, well-known folders) and the
// pages' event listeners. Every member is called on the main thread.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hull/config.hpp"
#include "hull/events.hpp"
#include "hull/result.hpp"
#include "hull/ui.hpp"

namespace hull {

// The shell's own version, reported to pages as "plugin:app|hull_version".
inline constexpr std::string_view kHullVersion = "0.1.0";

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1;
};

struct WindowInfo {
  std::string label;
  std::string title;
  PhysicalPosition inner_position;  // client area, screen coordinates
  PhysicalPosition outer_position;  // frame included
  PhysicalSize inner_size;
  PhysicalSize outer_size;
  double scale_factor = 1;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
  Theme theme = Theme::Light;
};

struct WebviewInfo {
  std::string label;
  std::string window_label;
  PhysicalPosition position;  // relative to the window's client area
  PhysicalSize size;
};

struct AppFacts {
  std::string name;
  std::string version;
  std::string identifier;
  std::optional<std::string> bundle_type;  // nothing for a run not installed from a package
};

// Well-known folders a page may ask for, with the numbers pages use for them.
enum class BaseDirectory : int {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

class Runtime {
 public:
  // Runs once the desktop took the request or refused it, on the main thread.
  using Done = std::function<void(Result<void>)>;

  virtual ~Runtime() = default;

  virtual AppFacts app_facts() const = 0;

  // ---- desktop ----------------------------------------------------------------------------
  // With the system's default handler for the URL's scheme, or with the named program.
  virtual void open_url(std::string url, std::optional<std::string> program, Done done) = 0;
  virtual void open_path(std::string path, std::optional<std::string> program, Done done) = 0;
  // Shows the items selected in the file manager, or at least their folders.
  virtual void reveal_items(std::vector<std::string> paths, Done done) = 0;
  virtual Result<std::string> directory(BaseDirectory directory) const = 0;
  virtual std::string current_directory() const = 0;

  // ---- windows and web views ------------------------------------------------------------
  virtual std::vector<std::string> window_labels() const = 0;
  virtual std::optional<WindowInfo> window_info(std::string_view label) const = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::optional<MonitorInfo> current_monitor(std::string_view window_label) const = 0;
  virtual std::optional<PhysicalPosition> cursor_position() const = 0;
  // False when there is no such window. A window that may not be maximized stays as it is.
  virtual bool toggle_maximize(std::string_view window_label) = 0;
  virtual std::vector<WebviewInfo> webviews() const = 0;

  // ---- images, menus, the tray ------------------------------------------------------------
  // PNG, JPEG or ICO bytes, or such a file, decoded to RGBA.
  virtual Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const = 0;
  virtual Result<RgbaImage> load_image(const std::string& path) const = 0;
  // Shows `menu` as the window's menu bar in place of the one it had; null takes it away.
  virtual Result<void> set_window_menu(std::string_view window_label,
                                       std::shared_ptr<MenuNode> menu) = 0;
  // Opens `menu` at a point of the window's web view (logical pixels), or where the pointer is.
  virtual Result<void> popup_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu,
                                  std::optional<std::pair<double, double>> at) = 0;
  // Some menu model changed: whatever shows one shows it anew.
  virtual void menus_changed() = 0;
  // Shows the tray icon `tray.id`, or brings the shown one up to date.
  virtual Result<void> update_tray(const TrayIcon& tray) = 0;
  virtual void remove_tray(std::string_view id) = 0;

  // For the back end: the user chose `item` (check items flip), or did something to a tray icon.
  void menu_item_activated(const std::shared_ptr<MenuNode>& item);
  void tray_event(std::string_view tray_id, const TrayEvent& event);

  // The pages' resources (images, menus, tray icons) by window.
  ResourceTable& resources() { return resources_; }

  // ---- events -----------------------------------------------------------------------------
  EventListeners& listeners() { return listeners_; }
  // Hands the event to every page listener that hears `target`.
  void emit(std::string_view event, const EventTarget& target, const nlohmann::json& payload) {
    for (auto& delivery : listeners_.deliveries(event, target, payload)) {
      evaluate_script(delivery.webview_label, delivery.script);
    }
  }

 protected:
  // Runs `script` in the page of the web view with that label; nothing when there is none.
  virtual void evaluate_script(std::string_view webview_label, const std::string& script) = 0;

 private:
  EventListeners listeners_;
  ResourceTable resources_;
};

// The monitor whose area holds the physical point, if any.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, double x, double y);

}  // namespace hull
