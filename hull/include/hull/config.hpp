/*
 * Plain data records describing an application to the shell, with no methods and no checks of
 * their own. Config is the root: AppConfig carries the window list and the security settings,
 * BuildConfig carries front-end locations and commands, and BundleConfig carries packaging
 * choices. Per-plug-in settings are kept as unparsed JSON text keyed by name. Every field has a
 * default, so a value-initialised Config is complete, and an empty optional marks a setting that
 * was not given.
 */
#pragma once
// The shell's configuration record. Applications fill it from constants; the shell reads it when
// it builds the application and opens its windows. Values that only matter to packaging or to
// other platforms are carried as data too.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hull {

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class SecurityPattern { Brownfield, Isolation };

// With no field set, this describes a visible, focused, resizable and decorated 800 x 600 window
// labelled "main" that loads "index.html". Each optional field stays empty unless the application
// sets it.
struct WindowConfig {
  // identity
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  bool create = true;
  // size, in logical pixels
  double width = 800;
  double height = 600;
  // Each size bound is set on its own; an empty one means that bound was not given, independently
  // of the other three.
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<bool> prevent_overflow;
  // position
  std::optional<double> x, y;
  bool center = false;
  // state
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  // frame
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  std::optional<Theme> theme;
  std::optional<std::string> background_color;
  std::optional<std::string> window_effects;
  std::optional<std::string> parent;
  // stacking
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  // web view
  bool drag_drop_enabled = true;
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  bool incognito = false;
  bool javascript_disabled = false;
  std::optional<std::string> proxy_url;
  std::optional<std::string> data_directory;
  std::optional<bool> background_throttling;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<std::string> window_classname;
  // other platforms
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> traffic_light_position;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_store_identifier;
};

// Off by default, with an empty scope list.
struct AssetProtocolConfig {
  bool enable = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  AssetProtocolConfig asset_protocol;
  SecurityPattern pattern = SecurityPattern::Brownfield;
  std::vector<std::string> capabilities;
  // An empty optional (no headers given) is a different value from an optional holding an empty
  // map.
  std::optional<std::map<std::string, std::string>> headers;
};

struct AppConfig {
  std::vector<WindowConfig> windows;
  bool with_global_hull = false;  // inject window.__HULL__ and the plug-ins' API scripts
  std::optional<std::string> tray_icon;
  bool macos_private_api = false;
  bool enable_gtk_app_id = false;
  SecurityConfig security;
};

struct BuildConfig {
  std::optional<std::string> frontend_dist;
  std::optional<std::string> dev_url;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
};

// package_kinds in hull/bundle.hpp reads this. When the bundle is not active it asks for no
// packages, whatever the targets say. A target that is neither a known kind nor "all" is an error.
struct BundleConfig {
  bool active = false;
  std::vector<std::string> targets;  // {"all"} for every kind in hull/bundle.hpp
  std::vector<std::string> icon;
};

struct Config {
  std::optional<std::string> schema;
  std::optional<std::string> product_name;
  std::optional<std::string> main_binary_name;
  std::optional<std::string> version;
  // Unlike the naming fields above, the identifier is always present, though it may be an empty
  // string.
  std::string identifier;
  AppConfig app;
  BuildConfig build;
  BundleConfig bundle;
  std::map<std::string, std::string> plugins;  // per-plug-in settings, as JSON text
};

}  // namespace hull
