/*
 * Runs the GTK and WebKit side of the shell. Builder collects the plug-ins, the invoke handler and
 * the driver hooks. run initialises GTK and builds an App that lives until the process ends; it
 * creates the configured windows from the main loop's first idle pass and exits once the loop
 * ends. App::build prepares one shared web context with data folders, the page and IPC schemes,
 * downloads, the driver and the plug-ins. create_window gives each window its own web view
 * carrying the bridge scripts, with handlers that block new windows and local-file navigation and
 * drop listeners and resources when a page or window goes.
 */
#include "app.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "drag_drop.hpp"
#include "driver.hpp"
#include "hull/fatal.hpp"
#include "hull/scripts.hpp"
#include "hull_scripts.hpp"
#include "ipc_request.hpp"
#include "tray.hpp"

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
  // The old handler is released before the new one is moved in.
  state_->handler = nullptr;  // the old handler goes before the new one takes its place
  state_->handler = std::move(handler);
  return *this;
}

Builder& Builder::driver(DriverHooks hooks) {
  state_->driver = std::move(hooks);
  return *this;
}

// Rvalue-qualified: the builder's state is moved into the App, so the builder cannot be reused. A
// failed GTK initialisation is fatal and never returns.
Result<void> Builder::run(Context context) && {
  GError* raw_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &raw_error)) {
    gtk::CHandle<GError, g_error_free> error(raw_error);
    // The error may be null; the report then says "no display".
    fatal("Failed to initialize gtk backend!", error ? error->message : "no display");
  }
  // The application lives until the process ends; nothing of it is freed before that.
  auto* app = new gtk::App(std::move(*state_), std::move(context));
  if (auto built = app->build(); !built) return built;

  // Windows are created from the first idle callback, once gtk_main is running, with guarded
  // around the call.
  g_idle_add_once(
      [](gpointer data) { gtk::guarded([&] { static_cast<gtk::App*>(data)->create_windows(); }); },
      app);
  // Returns only after gtk_main_quit, which on_window_destroyed calls when the last window closes.
  gtk_main();
  // The last window is gone. Leave without running static destructors: the engine's threads are
  // still alive and may hold locks those destructors would wait for.
  std::fflush(nullptr);
  std::_Exit(0);
}

namespace gtk {
namespace {

// Only the first configured window's data_directory counts, and it serves the whole app. Otherwise
// the folder is <user data dir>/<identifier>.
std::string data_directory(const Context& context) {
  const auto& window = context.config.app.windows;
  if (!window.empty() && window.front().data_directory) return *window.front().data_directory;
  gchar* path = g_build_filename(g_get_user_data_dir(), context.config.identifier.c_str(), nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  // WebKit's C callbacks carry the App registered in build as `data`, and guarded wraps the
  // serving code.
  guarded([&] { serve_scheme_request(*static_cast<App*>(data), request); });
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] { serve_ipc_request(*static_cast<App*>(data), request); });
}

// Replaces every `token` in `text` by `value`.
std::string substitute(std::string text, std::string_view token, std::string_view value) {
  // The search resumes after the inserted value, so a value that contains the token is never
  // expanded again: replacing "X" with "XX" in "aXb" gives "aXXb" and stops.
  for (auto at = text.find(token); at != std::string::npos;
       at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
  return text;
}

}  // namespace

App::App(Builder::State state_in, Context context_in)
    : context(std::move(context_in)), state(std::move(state_in)) {}

App::~App() = default;

Result<void> App::build() {
  // The identifier is required because it names the default data folder.
  if (context.config.identifier.empty()) return Error{"the configuration has no identifier"};
  const std::string data_dir = data_directory(context);
  const std::string cache_dir = data_dir + "/cache";
  for (const auto& dir : {data_dir, cache_dir}) {
    // Both folders, parents included, are created with mode 0700; errno supplies the reason on
    // failure.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
      return Error{"cannot create the web view's data folder " + dir + ": " + std::strerror(errno)};
    }
  }
  auto* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  // adopt takes ownership of the new context; the local reference to the data manager is released
  // right after.
  web_context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager));
  g_object_unref(manager);

  webkit_web_context_register_uri_scheme(web_context.get(), kScheme, on_scheme_request, this,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // The key is made before any window exists because bridge_scripts writes it into every window's
  // IPC client script.
  invoke_key = generate_invoke_key();
  webkit_web_context_register_uri_scheme(web_context.get(), kIpcScheme, on_ipc_request, this,
                                         nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);

  attach_download_handling(*this);
  // A driver exists only when hooks were given; later its presence adds the driver script and
  // attaches it to each window.
  if (state.driver) driver = std::make_unique<Driver>(*this, *state.driver);

  // Assets are set up first. The built-in plug-ins are appended after the user's, and every
  // plug-in is initialised only once the list is complete.
  context.assets->setup();
  for (auto& plugin : builtin_plugins(*this)) state.plugins.push_back(std::move(plugin));
  for (auto& plugin : state.plugins) plugin->initialize(*this);
  return {};
}

GObjectPtr<WebKitUserContentManager> App::bridge_scripts(const WindowConfig& config) {
  // In this order, before the page's own scripts: the IPC client, the window's metadata, the
  // plug-ins' scripts, then the global API object and the plug-ins' API scripts.
  std::vector<std::string> scripts;
  // Each window gets its own content manager, because its scripts carry that window's label.
  scripts.push_back(substitute(std::string(js::kIpcClient), "__HULL_INVOKE_KEY__", invoke_key));
  // The label is JSON-encoded with its quotes and replaces the quoted placeholders, so quotes or
  // backslashes in a label still give a valid string literal. The window and web view labels are
  // the same value.
  const std::string label = nlohmann::json(config.label).dump();
  scripts.push_back(
      substitute(substitute(std::string(js::kMetadata), "\"__HULL_WINDOW_LABEL__\"", label),
                 "\"__HULL_WEBVIEW_LABEL__\"", label));
  for (auto& plugin : state.plugins) {
    for (auto script : plugin->page_scripts()) scripts.emplace_back(script);
  }
  // The global API scripts are added only when the configuration asks for them and the context
  // provides them.
  if (context.config.app.with_global_hull && context.global_api_scripts) {
    for (auto script : *context.global_api_scripts) scripts.emplace_back(script);
  }
  if (driver) scripts.emplace_back(js::kDriver);

  // Only into our own origin's top-level pages: the scripts carry the invoke key, and a frame or
  // a page from anywhere else must never hold it.
  const std::string own_pages = std::string(kOrigin) + "/*";
  // WebKit's allow list is a null-terminated array of C strings.
  const gchar* const allow_list[] = {own_pages.c_str(), nullptr};
  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& source : scripts) {
    auto* user_script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager.get(), user_script);
    webkit_user_script_unref(user_script);
  }
  return manager;
}

// Linear search; null when no window has the label.
Window* App::window_labeled(std::string_view label) const {
  for (const auto& window : windows) {
    if (window->label == label) return window.get();
  }
  return nullptr;
}

// Maps a web view back to the window that shows it; null when none does.
Window* App::window_showing(const WebKitWebView* view) const {
  for (const auto& window : windows) {
    if (window->web_view == view) return window.get();
  }
  return nullptr;
}

// Configured windows with `create` off are skipped, and any failure to create one ends the
// process.
void App::create_windows() {
  for (const auto& config : context.config.app.windows) {
    if (!config.create) continue;
    auto created = create_window(config);
    if (!created) fatal("Failed to setup app: " + created.error().message);
  }
}

namespace {

GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // Returning null refuses the new web view that WebKit asks for.
  return nullptr;  // no page of ours may open a second window
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // New-window requests are ignored outright.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // A file dropped on a web view makes the engine open it in place of the page, and with the
    // page would go everything typed into it. Local files are never a page of ours.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && g_str_has_prefix(uri, "file:")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  // FALSE leaves every other decision to WebKit's default handling.
  return FALSE;
}

// A page that goes away takes its listeners with it: their callbacks died with the page.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Acts only at commit, when the new page has replaced the old one.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guarded([&] {
    auto& app = *static_cast<App*>(data);
    if (const Window* window = app.window_showing(view)) {
      app.listeners().forget_webview(window->label);
      app.resources().forget_window(window->label);
    }
  });
}

// The window's resources are forgotten first, then the window leaves the list; when none remain
// the main loop quits, which ends run.
void on_window_destroyed(GtkWidget* widget, gpointer data) {
  guarded([&] {
    auto& app = *static_cast<App*>(data);
    for (const auto& window : app.windows) {
      if (GTK_WIDGET(window->window) == widget) app.resources().forget_window(window->label);
    }
    std::erase_if(app.windows, [&](const auto& w) { return GTK_WIDGET(w->window) == widget; });
    if (app.windows.empty()) gtk_main_quit();
  });
}

}  // namespace

Result<Window*> App::create_window(const WindowConfig& config) {
  auto window = std::make_unique<Window>();
  window->label = config.label;

  // The default icon applies to all windows and is set again each time a window is created.
  if (context.default_window_icon && !context.default_window_icon->rgba.empty()) {
    const Image& icon = *context.default_window_icon;
    // Refers to the compiled-in pixels; GdkPixbuf never writes to them.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
    gtk_window_set_default_icon(pixbuf);
    g_object_unref(pixbuf);
  }

  auto* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!widget) return Error{"cannot create the window " + config.label};
  window->window = GTK_WINDOW(widget);
  gtk_window_set_title(window->window, config.title.c_str());
  gtk_window_set_default_size(window->window, static_cast<int>(config.width),
                              static_cast<int>(config.height));
  gtk_window_set_resizable(window->window, config.resizable);
  gtk_window_set_decorated(window->window, config.decorations);
  gtk_window_set_deletable(window->window, config.closable);
  gtk_window_set_keep_above(window->window, config.always_on_top);
  gtk_window_set_keep_below(window->window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window->window, config.skip_taskbar);
  gtk_window_set_accept_focus(window->window, config.focusable);
  gtk_window_set_focus_on_map(window->window, config.focus);
  if (config.center) gtk_window_set_position(window->window, GTK_WIN_POS_CENTER);
  // The position is applied only when both x and y are given.
  if (config.x && config.y) {
    gtk_window_move(window->window, static_cast<int>(*config.x), static_cast<int>(*config.y));
  }
  // A missing minimum becomes 0 and a missing maximum becomes G_MAXINT, so giving only min_width
  // still sets a minimum-size hint, with min_height 0.
  if (config.min_width || config.min_height || config.max_width || config.max_height) {
    GdkGeometry geometry{};
    int hints = 0;
    if (config.min_width || config.min_height) {
      geometry.min_width = static_cast<int>(config.min_width.value_or(0));
      geometry.min_height = static_cast<int>(config.min_height.value_or(0));
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (config.max_width || config.max_height) {
      geometry.max_width = static_cast<int>(config.max_width.value_or(G_MAXINT));
      geometry.max_height = static_cast<int>(config.max_height.value_or(G_MAXINT));
      hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window->window, nullptr, &geometry,
                                  static_cast<GdkWindowHints>(hints));
  }

  auto* settings = webkit_settings_new();
  // Developer extras stay off unless devtools is set to true, and scripts may never open windows
  // by themselves.
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());

  // The window keeps the content manager; the web view below is created with it.
  window->scripts = bridge_scripts(config);
  auto* view =
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
                   window->scripts.get(), "settings", settings, nullptr);
  g_object_unref(settings);
  if (!view) {
    // The window is destroyed before its destroy handler is connected, so on_window_destroyed
    // never sees it.
    gtk_widget_destroy(widget);
    return Error{"cannot create the web view of the window " + config.label};
  }
  window->web_view = WEBKIT_WEB_VIEW(view);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

  g_signal_connect(view, "create", G_CALLBACK(on_create_web_view), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_window_destroyed), this);
  if (config.drag_drop_enabled) attach_drag_drop(*this, *window);
  if (driver) driver->attach(*window);

  // The start page is the app origin plus "/" plus the configured url: "index.html" loads
  // "<origin>/index.html".
  const std::string start = std::string(kOrigin) + "/" + config.url;
  webkit_web_view_load_uri(window->web_view, start.c_str());

  // Maximize and fullscreen are requested before the window is shown.
  if (config.maximized) gtk_window_maximize(window->window);
  if (config.fullscreen) gtk_window_fullscreen(window->window);
  if (config.visible) gtk_widget_show_all(widget);

  // The pointer stays valid until on_window_destroyed erases the window from `windows`.
  Window* raw = window.get();
  windows.push_back(std::move(window));
  return raw;
}

std::string origin_of(const char* uri) {
  if (!uri) return "null";
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed || !g_uri_get_host(parsed)) {
    if (parsed) g_uri_unref(parsed);
    return "null";
  }
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + g_uri_get_host(parsed);
  if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  g_uri_unref(parsed);
  return origin;
}

}  // namespace gtk
}  // namespace hull
