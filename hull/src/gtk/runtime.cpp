// What plug-ins may ask of the running application, on GTK/WebKitGTK and GIO. Programs are
// started only through GIO's application records (desktop entries), never through a shell or a
// command line built from what a page sent.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "app.hpp"
#include "path_ops.hpp"

namespace hull::gtk {
namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr int kDbusTimeoutMs = 5000;

using GErrorHandle = CHandle<GError, g_error_free>;

// Returns the first configured window with this label, or null for a window that was not created
// from the configuration.
const WindowConfig* config_of(const App& app, std::string_view label) {
  for (const auto& config : app.context.config.app.windows) {
    if (config.label == label) return &config;
  }
  return nullptr;
}

// Takes ownership of a GLib-allocated string and frees it; null becomes an empty string.
std::string take_string(gchar* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// Negative logical lengths clamp to 0 and a scale below 1 counts as 1: 800 at scale 2 gives 1600,
// and -5 gives 0.
std::uint32_t physical_length(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(0, logical) * std::max(1, scale));
}

// Coordinates are not clamped, since positions may lie left of or above the first monitor; (-100,
// 40) at scale 2 gives (-200, 80).
PhysicalPosition physical_position(int x, int y, int scale) {
  return {x * std::max(1, scale), y * std::max(1, scale)};
}

// Null when there is no default display; callers unref a non-null context once they have used it.
GAppLaunchContext* launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
}

// A GIO error message is used when given; otherwise a generic reason is reported.
Result<void> launch_failure(std::string_view what, GError* error) {
  return Error{"Failed to open " + std::string(what) + ": " +
               (error ? error->message : "no application could open it")};
}

// With the system's default handler; `done` runs when GIO has started it or given up.
void launch_default(std::string uri, Runtime::Done done) {
  // Holds the URI and the callback until GIO answers; the callback takes ownership and frees it
  // through unique_ptr.
  struct Pending {
    std::string uri;
    Runtime::Done done;
  };
  GAppLaunchContext* context = launch_context();
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), context, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        guarded([&] {
          GErrorHandle error;
          if (g_app_info_launch_default_for_uri_finish(result, error.out())) {
            pending->done({});
          } else {
            pending->done(launch_failure(pending->uri, error.get()));
          }
        });
      },
      new Pending{uri, std::move(done)});
  // The local reference is dropped once the launch has been started.
  if (context) g_object_unref(context);
}

// Blocking variant of launch_default, used where several items are opened one after another.
Result<void> launch_default_now(const std::string& uri) {
  GAppLaunchContext* context = launch_context();
  GErrorHandle error;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, error.out());
  if (context) g_object_unref(context);
  if (!launched) return launch_failure(uri, error.get());
  return {};
}

// An installed application named by its desktop entry ("org.gnome.Nautilus", with or without
// ".desktop") or by its executable ("firefox", "/usr/bin/firefox").
Result<GObjectPtr<GAppInfo>> find_program(const std::string& name) {
  // A desktop id is tried as given and then with ".desktop" appended: "org.gnome.Nautilus" tries
  // that id, then "org.gnome.Nautilus.desktop".
  if (name.empty()) return Error{"no application is named by an empty text"};
  for (const std::string& id : {name, name + ".desktop"}) {
    if (GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str())) {
      return GObjectPtr<GAppInfo>::adopt(G_APP_INFO(info));
    }
  }
  // Otherwise every installed application is scanned for an executable equal to the name or whose
  // base name is: "firefox" matches "/usr/bin/firefox". The first match wins.
  GList* all = g_app_info_get_all();
  GObjectPtr<GAppInfo> match;
  for (GList* item = all; item && !match; item = item->next) {
    auto* info = G_APP_INFO(item->data);
    const char* executable = g_app_info_get_executable(info);
    if (!executable) continue;
    const std::string base = take_string(g_path_get_basename(executable));
    // A reference of its own is taken because the list and its references are freed right after
    // the scan.
    if (name == executable || name == base) match = GObjectPtr<GAppInfo>::ref(info);
  }
  g_list_free_full(all, g_object_unref);
  if (!match) return Error{"no installed application is called " + name};
  return match;
}

Result<void> launch_with(const std::string& program, const std::string& uri) {
  auto app = find_program(program);
  if (!app) return app.error();
  // A single-element list on the stack; the const_cast only satisfies GList's non-const data
  // field.
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GAppLaunchContext* context = launch_context();
  GErrorHandle error;
  const bool launched = g_app_info_launch_uris(app.value().get(), &uris, context, error.out());
  if (context) g_object_unref(context);
  if (!launched) return launch_failure(uri + " with " + program, error.get());
  return {};
}

// An existing file's absolute path (relative paths count from the current folder) as a URI.
Result<std::string> existing_file_uri(const std::string& path) {
  if (path.empty()) return Error{"the path is empty"};
  // With no base folder given, a relative path is resolved against the current folder; "." and
  // ".." parts are resolved too.
  const std::string absolute = take_string(g_canonicalize_filename(path.c_str(), nullptr));
  if (!g_file_test(absolute.c_str(), G_FILE_TEST_EXISTS)) {
    return Error{"the path " + path + " does not exist"};
  }
  GFile* file = g_file_new_for_path(absolute.c_str());
  std::string uri = take_string(g_file_get_uri(file));
  g_object_unref(file);
  return uri;
}

// ---- revealing items in the file manager ------------------------------------------------------

struct Reveal {
  // Carries the item URIs, the callback and the session bus through the asynchronous steps; each
  // step releases it into the next callback, which takes it back with unique_ptr.
  std::vector<std::string> uris;
  Runtime::Done done;
  GObjectPtr<GDBusConnection> bus;
};

// Without a file manager on the bus: the folders that hold the items, each once.
void reveal_folders(std::unique_ptr<Reveal> reveal) {
  // Each item's parent folder, in first-seen order and without repeats; an item with no parent,
  // such as the root, is opened itself.
  std::vector<std::string> folders;
  for (const auto& uri : reveal->uris) {
    GFile* file = g_file_new_for_uri(uri.c_str());
    GFile* parent = g_file_get_parent(file);
    std::string folder = parent ? take_string(g_file_get_uri(parent)) : uri;
    if (parent) g_object_unref(parent);
    g_object_unref(file);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  Result<void> outcome;
  // Every folder is tried; the first failure is the one reported, and done receives success only
  // when all opened.
  for (const auto& folder : folders) {
    if (auto opened = launch_default_now(folder); !opened && outcome) outcome = opened;
  }
  reveal->done(outcome);
}

void on_items_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded([&] {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    // Any failure of ShowItems, including its timeout, falls back to opening the folders.
    if (!reply) return reveal_folders(std::move(reveal));
    g_variant_unref(reply);
    reveal->done({});
  });
}

void on_name_owner(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded([&] {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    // If the NameHasOwner call itself fails, owned stays FALSE and the folders are opened instead.
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    if (!owned) return reveal_folders(std::move(reveal));
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : reveal->uris) g_variant_builder_add(&items, "s", uri.c_str());
    GDBusConnection* bus = reveal->bus.get();
    // ShowItems receives all item URIs in one array; the reply is waited for at most
    // kDbusTimeoutMs.
    g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                           g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kDbusTimeoutMs, nullptr, on_items_shown, reveal.release());
  });
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded([&] {
    // The chain runs session bus, then NameHasOwner, then ShowItems; a failure at any step falls
    // back to reveal_folders, so done is called on every path.
    reveal->bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
    if (!reveal->bus) return reveal_folders(std::move(reveal));
    GDBusConnection* bus = reveal->bus.get();
    g_dbus_connection_call(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kFileManagerName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, kDbusTimeoutMs, nullptr, on_name_owner, reveal.release());
  });
}

// ---- windows ------------------------------------------------------------------------------------

bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  // Compares byte by byte after tolower: "Adwaita-Dark" ends with "-dark".
  return text.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  // Without GTK settings the theme is taken to be light.
  if (!settings) return Theme::Light;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  const std::string theme = take_string(name);
  // Dark when the application prefers a dark theme or the theme's name ends in "-dark" or ":dark";
  // any other name counts as light.
  const bool dark = prefer_dark || ends_with_ignoring_case(theme, "-dark") ||
                    ends_with_ignoring_case(theme, ":dark");
  return dark ? Theme::Dark : Theme::Light;
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle geometry{};
  GdkRectangle work_area{};
  // GDK reports geometry and work area in logical units; both are scaled to physical pixels, so
  // 1920x1080 at scale 2 becomes 3840x2160.
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  MonitorInfo info;
  // The name stays empty when the monitor reports no model.
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.position = physical_position(geometry.x, geometry.y, scale);
  info.size = {physical_length(geometry.width, scale), physical_length(geometry.height, scale)};
  info.work_area_position = physical_position(work_area.x, work_area.y, scale);
  info.work_area_size = {physical_length(work_area.width, scale),
                         physical_length(work_area.height, scale)};
  info.scale_factor = scale;
  return info;
}

}  // namespace

AppFacts App::app_facts() const {
  // The configured product name wins over the package name; the last field is always left empty
  // here.
  return {context.config.product_name.value_or(context.package_info.name),
          to_string(context.package_info.version), context.config.identifier, std::nullopt};
}

void App::open_url(std::string url, std::optional<std::string> program, Done done) {
  // With a named program the launch runs synchronously and done is called before returning;
  // otherwise done runs later from GIO's callback.
  if (program) return done(launch_with(*program, url));
  launch_default(std::move(url), std::move(done));
}

void App::open_path(std::string path, std::optional<std::string> program, Done done) {
  // The path must exist; it is turned into an absolute file URI before anything is launched.
  auto uri = existing_file_uri(path);
  if (!uri) return done(uri.error());
  if (program) return done(launch_with(*program, uri.value()));
  launch_default(std::move(uri).value(), std::move(done));
}

void App::reveal_items(std::vector<std::string> paths, Done done) {
  // Every path must exist; the first missing one ends the reveal before the bus is touched, and
  // done is called right away.
  if (paths.empty()) return done(Error{"there is nothing to reveal"});
  auto reveal = std::make_unique<Reveal>();
  for (const auto& path : paths) {
    auto uri = existing_file_uri(path);
    if (!uri) return done(uri.error());
    reveal->uris.push_back(std::move(uri).value());
  }
  // done is moved in only after the checks, so an early return above can still call it.
  reveal->done = std::move(done);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, reveal.release());
}

Result<std::string> App::directory(BaseDirectory directory) const {
  const std::string& identifier = context.config.identifier;
  const auto below = [](const char* base, std::string_view leaf) {
    return take_string(g_build_filename(base, std::string(leaf).c_str(), nullptr));
  };
  const char* path = nullptr;
  switch (directory) {
    case BaseDirectory::Audio:
      path = g_get_user_special_dir(G_USER_DIRECTORY_MUSIC);
      break;
    case BaseDirectory::Cache:
      path = g_get_user_cache_dir();
      break;
    case BaseDirectory::Config:
      path = g_get_user_config_dir();
      break;
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
      // Data and LocalData both map to the user data folder, as AppData and AppLocalData do below.
      path = g_get_user_data_dir();
      break;
    case BaseDirectory::Document:
      path = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
      break;
    case BaseDirectory::Download:
      path = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      break;
    case BaseDirectory::Picture:
      path = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
      break;
    case BaseDirectory::Public:
      path = g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
      break;
    case BaseDirectory::Video:
      path = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
      break;
    case BaseDirectory::Resource:
      // Everything the application ships is compiled into the program.
      return Error{"this application has no resource folder: its resources are compiled in"};
    case BaseDirectory::Temp:
      path = g_get_tmp_dir();
      break;
    case BaseDirectory::AppConfig:
      return below(g_get_user_config_dir(), identifier);
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
      return below(g_get_user_data_dir(), identifier);
    case BaseDirectory::AppCache:
      return below(g_get_user_cache_dir(), identifier);
    case BaseDirectory::AppLog:
      // Nested twice: the data folder, then the identifier, then "logs".
      return below(below(g_get_user_data_dir(), identifier).c_str(), "logs");
    case BaseDirectory::Desktop:
      path = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
      break;
    case BaseDirectory::Executable:
      // Always the home folder's .local/bin, whatever the environment sets.
      return below(g_get_home_dir(), ".local/bin");
    case BaseDirectory::Font:
      return below(g_get_user_data_dir(), "fonts");
    case BaseDirectory::Home:
      path = g_get_home_dir();
      break;
    case BaseDirectory::Runtime:
      path = g_get_user_runtime_dir();
      break;
    case BaseDirectory::Template:
      path = g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES);
      break;
  }
  // Special folders return null when the user's folder configuration does not name them.
  if (!path) {
    return Error{"the " + std::string(path_ops::directory_name(directory)) +
                 " folder is not set up on this system"};
  }
  return std::string(path);
}

std::string App::current_directory() const { return take_string(g_get_current_dir()); }

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& window : windows) labels.push_back(window->label);
  return labels;
}

std::optional<WindowInfo> App::window_info(std::string_view label) const {
  const Window* window = window_labeled(label);
  if (!window) return std::nullopt;
  GtkWindow* gtk_window = window->window;
  GtkWidget* widget = GTK_WIDGET(gtk_window);
  const int scale = gtk_widget_get_scale_factor(widget);
  const WindowConfig* config = config_of(*this, label);

  WindowInfo info;
  info.label = window->label;
  if (const char* title = gtk_window_get_title(gtk_window)) info.title = title;
  int width = 0, height = 0;
  // gtk_window_get_size gives the logical content size; outer size equals it until the window has
  // a GDK surface.
  gtk_window_get_size(gtk_window, &width, &height);
  info.inner_size = {physical_length(width, scale), physical_length(height, scale)};
  info.outer_size = info.inner_size;
  GdkWindowState state{};
  // Without a surface the window is not realized: positions keep their defaults and no state flags
  // are set.
  if (GdkWindow* surface = gtk_widget_get_window(widget)) {
    int x = 0, y = 0;
    gdk_window_get_origin(surface, &x, &y);
    info.inner_position = physical_position(x, y, scale);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    info.outer_position = physical_position(frame.x, frame.y, scale);
    info.outer_size = {physical_length(frame.width, scale), physical_length(frame.height, scale)};
    state = gdk_window_get_state(surface);
  }
  info.scale_factor = scale;
  info.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  info.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  info.maximized = gtk_window_is_maximized(gtk_window);
  info.focused = gtk_window_is_active(gtk_window);
  info.decorated = gtk_window_get_decorated(gtk_window);
  info.resizable = gtk_window_get_resizable(gtk_window);
  // GTK keeps no such flags of its own; what the window was created with still holds, since
  // nothing changes them at run time.
  info.maximizable = config ? config->maximizable : true;
  info.minimizable = config ? config->minimizable : true;
  // On top when the configuration asked for it or the window manager reports it above.
  info.always_on_top = (config && config->always_on_top) || (state & GDK_WINDOW_STATE_ABOVE) != 0;
  info.closable = gtk_window_get_deletable(gtk_window);
  info.visible = gtk_widget_get_visible(widget);
  info.enabled = gtk_widget_get_sensitive(widget);
  // A configured theme wins; otherwise the desktop's current theme is read.
  info.theme = config && config->theme ? *config->theme : desktop_theme();
  return info;
}

std::vector<MonitorInfo> App::monitors() const {
  std::vector<MonitorInfo> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  // Monitors GDK returns as null are skipped, so indices in the result need not match GDK's.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      result.push_back(monitor_info(monitor));
    }
  }
  return result;
}

std::optional<MonitorInfo> App::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Many X servers name no primary monitor; the first one then plays that part.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

std::optional<MonitorInfo> App::current_monitor(std::string_view window_label) const {
  const Window* window = window_labeled(window_label);
  GdkDisplay* display = gdk_display_get_default();
  if (!window || !display) return std::nullopt;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window->window));
  if (!surface) return std::nullopt;
  // Needs a realized window; the monitor is whichever GDK reports for the window's surface.
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, surface);
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

std::optional<PhysicalPosition> App::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  // The pointer position is in logical screen coordinates; it is scaled by the monitor under it,
  // or by 1 when none is found.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  return physical_position(x, y, monitor ? gdk_monitor_get_scale_factor(monitor) : 1);
}

bool App::toggle_maximize(std::string_view window_label) {
  const Window* window = window_labeled(window_label);
  // false only when no window has this label; a found window always yields true.
  if (!window) return false;
  const WindowConfig* config = config_of(*this, window_label);
  // A window that cannot be resized, or whose configuration forbids maximizing, is left as it is,
  // still reporting true.
  if (!gtk_window_get_resizable(window->window) || (config && !config->maximizable)) return true;
  if (gtk_window_is_maximized(window->window)) {
    gtk_window_unmaximize(window->window);
  } else {
    gtk_window_maximize(window->window);
  }
  return true;
}

std::vector<WebviewInfo> App::webviews() const {
  std::vector<WebviewInfo> result;
  for (const auto& window : windows) {
    GtkWidget* view = GTK_WIDGET(window->web_view);
    GtkAllocation allocation{};
    // The allocation is the view's place inside its window, in logical units, scaled like
    // everything else.
    gtk_widget_get_allocation(view, &allocation);
    const int scale = gtk_widget_get_scale_factor(view);
    // Each window holds one web view, which carries the window's label.
    result.push_back(
        {window->label,
         window->label,
         physical_position(allocation.x, allocation.y, scale),
         {physical_length(allocation.width, scale), physical_length(allocation.height, scale)}});
  }
  return result;
}

void App::evaluate_script(std::string_view webview_label, const std::string& script) {
  const Window* window = window_labeled(webview_label);
  // An unknown label or a window without a web view is ignored silently.
  if (!window || !window->web_view) return;
  // No callback is given, so the script's result and any error are discarded; the length is passed
  // so the text need not end at its first NUL.
  webkit_web_view_evaluate_javascript(window->web_view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace hull::gtk
