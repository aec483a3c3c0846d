// The desktop on GTK and GIO: default handlers, the file manager, well-known folders. Programs are
// started only through GIO's application records (desktop entries), never through a shell or a
// command line built from what a page sent.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "gtk.backend.hpp"
#include "path_ops.hpp"

namespace hull::gtk {
namespace {

// The same string serves as the bus name and as the interface name of the ShowItems call.
constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// Applies to each bus call; a call that runs out of time fails and the reveal falls back to
// opening folders.
constexpr int kDbusTimeoutMs = 5000;

using VariantHandle = CHandle<GVariant, g_variant_unref>;

// With no default display the context is null, and GIO launches without one.
GObjectPtr<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return GObjectPtr<GAppLaunchContext>::adopt(
      display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr);
}

// GIO can fail without an error, so a null error gets a generic reason.
Result<void> launch_failure(std::string_view what, GError* error) {
  return Error{"Failed to open " + std::string(what) + ": " +
               (error ? error->message : "no application could open it")};
}

// With the system's default handler; `done` runs when GIO has started it or given up.
void launch_default(std::string uri, Runtime::Done done) {
  // Carries the URI and callback through the asynchronous launch; it is allocated below and freed
  // in the callback.
  struct Pending {
    std::string uri;
    Runtime::Done done;
  };
  auto context = launch_context();
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), context.get(), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Ownership is taken at once so the Pending is freed on every path out of the callback.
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
}

// Blocking counterpart of launch_default, used when several folders are opened in a row.
Result<void> launch_default_now(const std::string& uri) {
  auto context = launch_context();
  GErrorHandle error;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context.get(), error.out());
  if (!launched) return launch_failure(uri, error.get());
  return {};
}

void free_app_infos(GList* list) { g_list_free_full(list, g_object_unref); }

// An installed application named by its desktop entry ("org.gnome.Nautilus", with or without
// ".desktop") or by its executable ("firefox", "/usr/bin/firefox").
Result<GObjectPtr<GAppInfo>> find_program(const std::string& name) {
  if (name.empty()) return Error{"no application is named by an empty text"};
  // Tries the name as a desktop entry id, then with ".desktop" added: "org.gnome.Nautilus" is
  // looked up as-is, then as "org.gnome.Nautilus.desktop".
  for (const std::string& id : {name, name + ".desktop"}) {
    if (GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str())) {
      return GObjectPtr<GAppInfo>::adopt(G_APP_INFO(info));
    }
  }
  // Fallback: the first installed application whose executable equals the name, or whose
  // executable's base name does, so "firefox" matches "/usr/bin/firefox".
  const CHandle<GList, free_app_infos> all(g_app_info_get_all());
  GObjectPtr<GAppInfo> match;
  for (GList* item = all.get(); item && !match; item = item->next) {
    auto* info = G_APP_INFO(item->data);
    const char* executable = g_app_info_get_executable(info);
    if (!executable) continue;
    const std::string base = take_string(g_path_get_basename(executable));
    // ref adds a reference of our own, because the list's references are dropped when `all` is
    // freed.
    if (name == executable || name == base) match = GObjectPtr<GAppInfo>::ref(info);
  }
  if (!match) return Error{"no installed application is called " + name};
  return match;
}

Result<void> launch_with(const std::string& program, const std::string& uri) {
  auto app = find_program(program);
  if (!app) return app.error();
  // A one-element list built on the stack, living only for the launch call below.
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  auto context = launch_context();
  GErrorHandle error;
  const bool launched =
      g_app_info_launch_uris(app.value().get(), &uris, context.get(), error.out());
  if (!launched) return launch_failure(uri + " with " + program, error.get());
  return {};
}

// An existing file's absolute path (relative paths count from the current folder) as a URI.
Result<std::string> existing_file_uri(const std::string& path) {
  if (path.empty()) return Error{"the path is empty"};
  // Relative paths are made absolute against the current folder before the existence test.
  const std::string absolute = take_string(g_canonicalize_filename(path.c_str(), nullptr));
  // Only existence is checked, so folders qualify as well as files.
  if (!g_file_test(absolute.c_str(), G_FILE_TEST_EXISTS)) {
    return Error{"the path " + path + " does not exist"};
  }
  auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(absolute.c_str()));
  return take_string(g_file_get_uri(file.get()));
}

// ---- revealing items in the file manager ------------------------------------------------------

struct Reveal {
  std::vector<std::string> uris;
  Runtime::Done done;
  // Holds the session bus connection across the chained calls that follow.
  GObjectPtr<GDBusConnection> bus;
};

// Without a file manager on the bus: the folders that hold the items, each once.
void reveal_folders(std::unique_ptr<Reveal> reveal) {
  // Folders are collected once each, in first-seen order: "/a/x" and "/a/y" give the single folder
  // "/a". An item with no parent opens itself.
  std::vector<std::string> folders;
  for (const auto& uri : reveal->uris) {
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_uri(uri.c_str()));
    auto parent = GObjectPtr<GFile>::adopt(g_file_get_parent(file.get()));
    std::string folder = parent ? take_string(g_file_get_uri(parent.get())) : uri;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  // Every folder is still tried; outcome keeps only the first failure.
  Result<void> outcome;
  for (const auto& folder : folders) {
    if (auto opened = launch_default_now(folder); !opened && outcome) outcome = opened;
  }
  reveal->done(outcome);
}

void on_items_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded([&] {
    const VariantHandle reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    // Any failed ShowItems call, whether an error or a timeout, falls back to opening the folders.
    if (!reply) return reveal_folders(std::move(reveal));
    reveal->done({});
  });
}

void on_name_owner(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded([&] {
    const VariantHandle reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
    gboolean owned = FALSE;
    // A failed NameHasOwner call leaves owned FALSE, which counts as no file manager.
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    if (!owned) return reveal_folders(std::move(reveal));
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& uri : reveal->uris) g_variant_builder_add(&items, "s", uri.c_str());
    GDBusConnection* bus = reveal->bus.get();
    // The empty second argument is the startup id. Ownership of reveal passes to on_items_shown
    // through the release.
    g_dbus_connection_call(bus, kFileManagerName, kFileManagerPath, kFileManagerName, "ShowItems",
                           g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kDbusTimeoutMs, nullptr, on_items_shown, reveal.release());
  });
}

// First step of the reveal chain: session bus, then NameHasOwner, then ShowItems. Each step takes
// the Reveal back and hands it on, or falls back to reveal_folders.
void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  guarded([&] {
    reveal->bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
    if (!reveal->bus) return reveal_folders(std::move(reveal));
    GDBusConnection* bus = reveal->bus.get();
    g_dbus_connection_call(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kFileManagerName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, kDbusTimeoutMs, nullptr, on_name_owner, reveal.release());
  });
}

}  // namespace

void GtkBackend::open_url(std::string url, std::optional<std::string> program, Runtime::Done done) {
  // With a named program the launch is synchronous, so done runs before open_url returns.
  if (program) return done(launch_with(*program, url));
  launch_default(std::move(url), std::move(done));
}

void GtkBackend::open_path(std::string path, std::optional<std::string> program,
                           Runtime::Done done) {
  // The path must exist; it is turned into a file URI before any launch.
  auto uri = existing_file_uri(path);
  if (!uri) return done(uri.error());
  if (program) return done(launch_with(*program, uri.value()));
  launch_default(std::move(uri).value(), std::move(done));
}

void GtkBackend::reveal_items(std::vector<std::string> paths, Runtime::Done done) {
  auto reveal = std::make_unique<Reveal>();
  for (const auto& path : paths) {
    auto uri = existing_file_uri(path);
    // One bad path fails the whole call before the bus is touched, and done runs once with that
    // error.
    if (!uri) return done(uri.error());
    reveal->uris.push_back(std::move(uri).value());
  }
  reveal->done = std::move(done);
  // The bus lookup is asynchronous; the Reveal released here comes back in on_session_bus.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, reveal.release());
}

// Plain folders come from GLib's XDG lookups. App-specific ones add the identifier below them:
// with identifier "com.example.app", AppLog gives <user data dir>/com.example.app/logs.
Result<std::string> GtkBackend::directory(BaseDirectory directory,
                                          std::string_view identifier) const {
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
      return below(below(g_get_user_data_dir(), identifier).c_str(), "logs");
    case BaseDirectory::Desktop:
      path = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
      break;
    case BaseDirectory::Executable:
      // There is no XDG lookup for this folder, so the path is built by hand below the home
      // folder.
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
  // The special folders return null when the user's folder setup does not define them; the error
  // names the folder kind.
  if (!path) {
    return Error{"the " + std::string(path_ops::directory_name(directory)) +
                 " folder is not set up on this system"};
  }
  return std::string(path);
}

std::string GtkBackend::current_directory() const { return take_string(g_get_current_dir()); }

}  // namespace hull::gtk
