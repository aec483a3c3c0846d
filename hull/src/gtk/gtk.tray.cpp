#include "gtk.tray.hpp"

#include <dlfcn.h>
#include <glib/gstdio.h>

#include "app.hpp"
#include "gtk.backend.hpp"
#include "gtk.image.hpp"

namespace hull::gtk {
namespace {

constexpr const char* kLibraryName = "libayatana-appindicator3.so.1";
// The library's enumerations, as its header gives them.
constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusPassive = 0;
constexpr int kStatusActive = 1;
constexpr int kMaxRemakes = 2;
// How long an icon may take to connect to a watcher that is there (a bus round trip or two).
constexpr guint kConnectionGrace = 2;

// The indicator's id names its object on the bus: letters, digits and "_" only.
std::string bus_safe(std::string_view text) {
  std::string result;
  for (char c : text) {
    result += g_ascii_isalnum(c) ? c : '_';
  }
  return result;
}

}  // namespace

struct Trays::Library {
  GObject* (*indicator_new)(const char* id, const char* icon, int category) = nullptr;
  void (*set_status)(GObject*, int) = nullptr;
  void (*set_menu)(GObject*, GtkMenu*) = nullptr;
  void (*set_icon_full)(GObject*, const char* icon, const char* description) = nullptr;
  void (*set_title)(GObject*, const char* title) = nullptr;
};

struct Trays::Shown {
  GObjectPtr<GObject> indicator;
  // The root of the menu as the library serves it on the bus: the host asks it to open when the
  // user clicks the icon, which is the only click the library lets us hear.
  GObjectPtr<GObject> served_root;
  gulong opening_handlers[2] = {0, 0};
  std::shared_ptr<MenuNode> menu;
  GtkWidget* gtk_menu = nullptr;  // our reference, sunk
  std::string icon_file;
  std::string description;
  std::string title;
  bool visible = true;
  gulong scroll_handler = 0;
  guint connection_check = 0;
  int remade = 0;
  std::string id;
  App* app = nullptr;  // lives until the process ends
  Trays* trays = nullptr;

  void forget_served_root() {
    for (auto& handler : opening_handlers) {
      if (handler) g_signal_handler_disconnect(served_root.get(), handler);
      handler = 0;
    }
    served_root.reset();
  }

  // Lets the indicator go. The library can keep a reference to it that it never drops (see
  // Trays::check_connection), so it is told to let go of the bus first: otherwise its item stays
  // on the bus under the id a new indicator needs.
  void drop_indicator() {
    forget_served_root();
    if (scroll_handler) g_signal_handler_disconnect(indicator.get(), scroll_handler);
    scroll_handler = 0;
    if (indicator) g_object_run_dispose(indicator.get());
    indicator.reset();
  }

  ~Shown() {
    if (connection_check) g_source_remove(connection_check);
    drop_indicator();
    if (gtk_menu) {
      gtk_widget_destroy(gtk_menu);
      g_object_unref(gtk_menu);
    }
    if (!icon_file.empty()) g_unlink(icon_file.c_str());
  }
};

Trays::Trays(GtkBackend& backend) : backend_(backend) {}
Trays::~Trays() = default;

Result<const Trays::Library*> Trays::library() {
  if (library_) return library_.get();
  if (!library_error_.empty()) return Error{library_error_};
  // Kept loaded for the rest of the run once it is in use: it registers GObject types, which can
  // never be unloaded. Closed again when it turns out unusable.
  std::unique_ptr<void, int (*)(void*)> handle(dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL),
                                               dlclose);
  if (!handle) {
    const char* why = dlerror();
    library_error_ = std::string("tray icons need the library ") + kLibraryName +
                     " (Debian package libayatana-appindicator3-1), which cannot be loaded: " +
                     (why ? why : "not found");
    return Error{library_error_};
  }
  auto library = std::make_unique<Library>();
  const auto bind = [&](auto& function, const char* name) {
    function =
        reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle.get(), name));
    return function != nullptr;
  };
  if (!bind(library->indicator_new, "app_indicator_new") ||
      !bind(library->set_status, "app_indicator_set_status") ||
      !bind(library->set_menu, "app_indicator_set_menu") ||
      !bind(library->set_icon_full, "app_indicator_set_icon_full") ||
      !bind(library->set_title, "app_indicator_set_title")) {
    library_error_ = std::string("the library ") + kLibraryName + " lacks the functions we use";
    return Error{library_error_};
  }
  handle.release();
  library_ = std::move(library);
  // Ready before the first icon is made (see expect_connection); none where there is no bus.
  bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  return library_.get();
}

void Trays::set_menu(Shown& shown, std::shared_ptr<MenuNode> menu) {
  GtkWidget* old = shown.gtk_menu;
  shown.menu = std::move(menu);
  shown.gtk_menu = nullptr;
  if (shown.menu) {
    shown.gtk_menu = build_menu(backend_, *shown.menu, false, "", nullptr);
    g_object_ref_sink(shown.gtk_menu);
    gtk_widget_show_all(shown.gtk_menu);
    library_->set_menu(shown.indicator.get(), GTK_MENU(shown.gtk_menu));
  } else {
    library_->set_menu(shown.indicator.get(), nullptr);
  }
  if (old) {
    gtk_widget_destroy(old);
    g_object_unref(old);
  }
  hear_menu_opening(shown);
}

void Trays::hear_menu_opening(Shown& shown) {
  shown.forget_served_root();
  if (!shown.gtk_menu) return;
  // Looked up by property name: the menu server's library is the indicator's, not ours.
  GObject* server = nullptr;
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(shown.indicator.get()),
                                    "dbus-menu-server")) {
    return;
  }
  g_object_get(shown.indicator.get(), "dbus-menu-server", &server, nullptr);
  if (!server) return;
  GObject* root = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(server), "root-node")) {
    g_object_get(server, "root-node", &root, nullptr);
  }
  g_object_unref(server);
  if (!root) return;
  shown.served_root = GObjectPtr<GObject>::adopt(root);
  // Hosts either ask the menu to get ready or tell it that it opened; either is the click.
  static constexpr auto report_click = [](gpointer data) {
    guarded([&] {
      auto& shown = *static_cast<Shown*>(data);
      TrayEvent event;
      shown.app->tray_event(shown.id, event);
    });
  };
  if (g_signal_lookup("about-to-show", G_OBJECT_TYPE(root))) {
    shown.opening_handlers[0] = g_signal_connect(
        root, "about-to-show", G_CALLBACK(+[](GObject*, gpointer data) -> gboolean {
          report_click(data);
          return FALSE;
        }),
        &shown);
  }
  if (g_signal_lookup("event", G_OBJECT_TYPE(root))) {
    shown.opening_handlers[1] = g_signal_connect(
        root, "event",
        G_CALLBACK(+[](GObject*, const char* name, GVariant*, guint, gpointer data) -> gboolean {
          if (g_strcmp0(name, "opened") == 0) report_click(data);
          return FALSE;
        }),
        &shown);
  }
}

Result<void> Trays::update(const TrayIcon& tray, const RgbaImage* fallback_icon) {
  auto loaded = library();
  if (!loaded) return loaded.error();

  // The host reads icons from files; a new name for every picture keeps it from showing a copy
  // it cached.
  const RgbaImage* icon = tray.icon ? &*tray.icon : fallback_icon;
  const std::string& identifier = backend_.app().context().config.identifier;
  std::string icon_file;
  if (icon) {
    const std::string folder =
        tray.temp_dir
            ? *tray.temp_dir
            : take_string(g_build_filename(g_get_user_runtime_dir(), identifier.c_str(), nullptr));
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      return Error{"cannot make the folder for the tray icon's picture: " + folder};
    }
    icon_file = take_string(g_build_filename(
        folder.c_str(),
        ("tray-" + bus_safe(tray.id) + "-" + std::to_string(++icon_files_) + ".png").c_str(),
        nullptr));
    auto pixbuf = pixbuf_of(*icon);
    GErrorHandle error;
    if (!pixbuf || !gdk_pixbuf_save(pixbuf.get(), icon_file.c_str(), "png", error.out(), nullptr)) {
      return Error{"cannot write the tray icon's picture to " + icon_file + ": " +
                   (error ? error->message : "no image")};
    }
  }

  auto found = shown_.find(tray.id);
  const bool made = found == shown_.end();
  if (made) {
    auto shown = std::make_unique<Shown>();
    shown->id = tray.id;
    shown->app = &backend_.app();
    shown->trays = this;
    if (!make_indicator(*shown, icon_file)) {
      if (!icon_file.empty()) g_unlink(icon_file.c_str());
      return Error{"the tray icon " + tray.id + " could not be made"};
    }
    found = shown_.emplace(tray.id, std::move(shown)).first;
  }
  Shown& shown = *found->second;
  // The host shows no tool tip of its own for these items; the icon's description is what it
  // reads out and what some hosts show on hover.
  shown.description = tray.tooltip.value_or(tray.title.value_or(""));
  if (!shown.icon_file.empty() && shown.icon_file != icon_file) g_unlink(shown.icon_file.c_str());
  shown.icon_file = icon_file;
  shown.title = tray.title.value_or("");
  shown.visible = tray.visible;
  const bool menu_changed = shown.menu != tray.menu || (tray.menu && !shown.gtk_menu);
  if (menu_changed) shown.menu = tray.menu;
  show(shown, menu_changed);
  if (made) expect_connection(shown);
  return {};
}

bool Trays::make_indicator(Shown& shown, const std::string& icon_file) {
  const std::string& identifier = backend_.app().context().config.identifier;
  const std::string indicator_id = bus_safe(identifier + "_" + shown.id);
  shown.indicator = GObjectPtr<GObject>::adopt(
      library_->indicator_new(indicator_id.c_str(), icon_file.c_str(), kCategoryApplicationStatus));
  if (!shown.indicator) return false;
  shown.scroll_handler = g_signal_connect(
      shown.indicator.get(), "scroll-event",
      G_CALLBACK(+[](GObject*, gint delta, GdkScrollDirection direction, gpointer data) {
        guarded([&] {
          auto& shown = *static_cast<Shown*>(data);
          static constexpr const char* kDirections[] = {"Up", "Down", "Left", "Right"};
          TrayEvent event;
          event.kind = TrayEvent::Kind::Scroll;
          event.delta = delta;
          event.direction = direction <= GDK_SCROLL_RIGHT ? kDirections[direction] : "Up";
          shown.app->tray_event(shown.id, event);
        });
      }),
      &shown);
  return true;
}

void Trays::show(Shown& shown, bool menu_changed) {
  library_->set_icon_full(shown.indicator.get(), shown.icon_file.c_str(),
                          shown.description.c_str());
  library_->set_title(shown.indicator.get(), shown.title.c_str());
  if (menu_changed) set_menu(shown, shown.menu);
  library_->set_status(shown.indicator.get(), shown.visible ? kStatusActive : kStatusPassive);
}

// libayatana-appindicator fetches its bus connection and looks for the desktop's watcher at the
// same time. When the watcher's answer comes first, it tries to register without a connection,
// fails, and never tries again while that watcher lives: the icon never shows. Holding a ready
// connection makes that rare; for the rest, an icon that is still not connected a while after it
// was made while a watcher is there is made again. Without a watcher there is nothing to mend: the
// library registers when one appears.
void Trays::expect_connection(Shown& shown) {
  if (!bus_) return;
  shown.connection_check = g_timeout_add_seconds(
      kConnectionGrace,
      +[](gpointer data) -> gboolean {
        auto& shown = *static_cast<Shown*>(data);
        const bool again = guarded([&] { return shown.trays->check_connection(shown); });
        if (!again) shown.connection_check = 0;
        return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      &shown);
}

bool Trays::check_connection(Shown& shown) {
  gboolean connected = FALSE;
  g_object_get(shown.indicator.get(), "connected", &connected, nullptr);
  if (connected || shown.remade >= kMaxRemakes || !watcher_present()) return false;
  ++shown.remade;
  shown.drop_indicator();
  if (!make_indicator(shown, shown.icon_file)) return false;
  show(shown, true);
  return true;
}

bool Trays::watcher_present() {
  GErrorHandle error;
  const CHandle<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, error.out()));
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply.get(), "(b)", &owned);
  return owned;
}

void Trays::remove(std::string_view id) {
  const auto found = shown_.find(id);
  if (found == shown_.end()) return;
  library_->set_status(found->second->indicator.get(), kStatusPassive);
  shown_.erase(found);
}

void Trays::refresh_menus() {
  for (auto& [id, shown] : shown_) {
    if (shown->menu) set_menu(*shown, shown->menu);
  }
}

Result<void> GtkBackend::update_tray(const TrayIcon& tray, const RgbaImage* fallback_icon) {
  if (!trays_) trays_ = std::make_unique<Trays>(*this);
  return trays_->update(tray, fallback_icon);
}

void GtkBackend::remove_tray(std::string_view id) {
  if (trays_) trays_->remove(id);
}

void GtkBackend::refresh_tray_menus() {
  if (trays_) trays_->refresh_menus();
}

}  // namespace hull::gtk
