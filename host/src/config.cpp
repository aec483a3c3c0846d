/*
 * Builds the program's configuration and package information from constants, with nothing read at
 * run time. make_config assembles the product's identity, the one window from main_window, the
 * settings from security, and the build and bundle settings. make_package_info parses the version
 * text, and it is the only step here that can fail. window_title joins the display name, the
 * version and the other constants into one title.
 */
#include "config.hpp"

#include <string>
#include <utility>

#include "hull/fatal.hpp"
#include "hull/semver.hpp"

namespace tallvik {

namespace {

// The one product name, used for the configuration's product name and for the package's name and
// crate name.
constexpr std::string_view kProductName = "tallvik";
constexpr std::string_view kDisplayName = "Tallvik";
// The maker's web domain; the identifier is its labels reversed, then the product name, and the
// web view keeps its data in a folder of that name.
constexpr std::string_view kWebAddress = "tallvik.example";
constexpr std::string_view kIdentifier = "example.tallvik.tallvik";
constexpr std::string_view kAuthor = "Ing. Jana Vzorová";
constexpr std::string_view kAuthorTrade = "účtovníčka";

// With kVersionText "0.1.0", the title begins "Tallvik 0.1.0 - ", then the web address, then " -
// ", then author and trade joined by ", ".
std::string window_title() {
  std::string title;
  title.append(kDisplayName).append(" ").append(kVersionText);
  title.append(" - ").append(kWebAddress);
  title.append(" - ").append(kAuthor).append(", ").append(kAuthorTrade);
  return title;
}

// Sets every field of the window explicitly, so a reader sees the whole state in one place;
// std::nullopt gives no value for that setting rather than a chosen one.
hull::WindowConfig main_window() {
  hull::WindowConfig window;
  // identity
  window.label = "main";
  // A relative page name, not a full address with a scheme.
  window.url = "index.html";
  window.title = window_title();
  window.create = true;
  // size, in logical pixels; no limits
  window.width = 800;
  window.height = 600;
  window.min_width = std::nullopt;
  window.min_height = std::nullopt;
  window.max_width = std::nullopt;
  window.max_height = std::nullopt;
  window.prevent_overflow = std::nullopt;
  // position: left to the window system
  window.x = std::nullopt;
  window.y = std::nullopt;
  window.center = false;
  // state
  window.fullscreen = false;
  window.maximized = false;
  window.visible = true;
  window.focus = true;
  window.focusable = true;
  // frame
  window.resizable = true;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.decorations = true;
  window.shadow = true;
  window.transparent = false;
  window.theme = std::nullopt;  // follows the system's light or dark setting
  window.background_color = std::nullopt;
  window.window_effects = std::nullopt;
  window.parent = std::nullopt;
  // stacking
  window.always_on_top = false;
  window.always_on_bottom = false;
  window.visible_on_all_workspaces = false;
  window.skip_taskbar = false;
  window.content_protected = false;
  // web view
  window.drag_drop_enabled = true;
  window.user_agent = std::nullopt;
  window.additional_browser_args = std::nullopt;
  window.zoom_hotkeys_enabled = false;
  window.browser_extensions_enabled = false;
  window.use_https_scheme = false;
  window.devtools = std::nullopt;  // the program carries no developer tools
  window.incognito = false;
  window.javascript_disabled = false;
  window.proxy_url = std::nullopt;
  window.data_directory = std::nullopt;  // the folder named after the identifier
  window.background_throttling = std::nullopt;
  window.scroll_bar_style = hull::ScrollBarStyle::Default;
  window.window_classname = std::nullopt;
  // platforms this program is not built for
  window.title_bar_style = hull::TitleBarStyle::Visible;
  window.hidden_title = false;
  window.accept_first_mouse = false;
  window.tabbing_identifier = std::nullopt;
  window.traffic_light_position = std::nullopt;
  window.allow_link_preview = true;
  window.disable_input_accessory_view = false;
  window.data_store_identifier = std::nullopt;
  return window;
}

hull::SecurityConfig security() {
  hull::SecurityConfig security;
  // No content security policy: the invoice page relies on its inline style sheet and scripts.
  security.csp = std::nullopt;
  security.dev_csp = std::nullopt;
  security.freeze_prototype = false;
  security.dangerous_disable_asset_csp_modification = false;
  security.asset_protocol.enable = false;
  security.asset_protocol.scope.clear();
  security.pattern = hull::SecurityPattern::Brownfield;
  security.capabilities.clear();  // every capability of the project applies
  security.headers = std::nullopt;
  return security;
}

}  // namespace

// Optional fields are cleared to std::nullopt and lists emptied explicitly, so the result depends
// only on the constants in this file.
hull::Config make_config() {
  hull::Config config;
  config.schema = std::nullopt;
  config.product_name = std::string(kProductName);
  config.main_binary_name = std::nullopt;
  // The configuration takes the version as text, unparsed, so this step cannot fail even when
  // make_package_info would reject the same text.
  config.version = std::string(kVersionText);
  config.identifier = std::string(kIdentifier);

  // The windows list holds exactly this one entry.
  config.app.windows.push_back(main_window());
  config.app.with_global_hull = true;
  config.app.tray_icon = std::nullopt;
  config.app.macos_private_api = false;
  config.app.enable_gtk_app_id = false;
  config.app.security = security();

  config.build.frontend_dist = "../src";
  config.build.dev_url = std::nullopt;
  config.build.before_dev_command = std::nullopt;
  config.build.before_build_command = std::nullopt;
  config.build.before_bundle_command = std::nullopt;

  config.bundle.active = true;
  config.bundle.targets = {"all"};
  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};

  // Empty: the configuration carries no plug-in settings.
  config.plugins.clear();
  return config;
}

// Takes the version text as a parameter, so a caller can pass a text other than kVersionText; the
// other fields are fixed.
hull::PackageInfo make_package_info(std::string_view version_text) {
  auto version = hull::parse_version(version_text);
  // The first text is a general message and the second carries the parser's own reason; the throw
  // happens before any field is filled, so no partial PackageInfo is returned.
  if (!version) throw hull::Failure("an unexpected error occurred", version.error().message);
  hull::PackageInfo info;
  info.name = std::string(kProductName);
  // Moves the parsed version out of the result, which is known to hold a value after the check
  // above.
  info.version = std::move(version).value();
  info.authors = "you";
  info.description = "A desktop program for writing Slovak invoices";
  info.crate_name = std::string(kProductName);
  return info;
}

}  // namespace tallvik
