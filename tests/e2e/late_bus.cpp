// Preloaded into the driver, it gives the tray library the unlucky order of its two bus requests
// every time, not once in a few dozen runs: the library asks for the session bus connection and
// watches for the desktop's status-notifier watcher at the same time, and here the watcher is
// always reported first, the connection only after the library has handled that report. Calls
// from anywhere else pass straight through.

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstring>

namespace {

bool from_tray_library(void* caller) {
  Dl_info info;
  return dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "appindicator") != nullptr;
}

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Held {
  GAsyncReadyCallback callback;
  gpointer data;
  GAsyncResult* result = nullptr;
};

Held* g_waiting = nullptr;  // a connection answer held back until the watcher was reported
bool g_watcher_reported = false;

void deliver(Held* held) {
  held->callback(nullptr, held->result, held->data);
  g_object_unref(held->result);
  delete held;
}

void on_connection(GObject*, GAsyncResult* result, gpointer data) {
  auto* held = static_cast<Held*>(data);
  held->result = G_ASYNC_RESULT(g_object_ref(result));
  if (g_watcher_reported) {
    deliver(held);
  } else {
    g_waiting = held;
  }
}

struct Watch {
  GBusNameAppearedCallback appeared;
  GBusNameVanishedCallback vanished;
  gpointer data;
  GDestroyNotify free_data;
};

void on_appeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                 gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (watch->appeared) watch->appeared(connection, name, owner, watch->data);
  g_watcher_reported = true;
  if (Held* held = g_waiting) {
    g_waiting = nullptr;
    deliver(held);
  }
}

void on_vanished(GDBusConnection* connection, const gchar* name, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (watch->vanished) watch->vanished(connection, name, watch->data);
}

void free_watch(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (watch->free_data) watch->free_data(watch->data);
  delete watch;
}

}  // namespace

extern "C" {

void g_bus_get(GBusType type, GCancellable* cancellable, GAsyncReadyCallback callback,
               gpointer data) {
  static const auto next = real<decltype(&g_bus_get)>("g_bus_get");
  if (!from_tray_library(__builtin_return_address(0))) {
    next(type, cancellable, callback, data);
    return;
  }
  next(type, cancellable, on_connection, new Held{callback, data});
}

guint g_bus_watch_name(GBusType type, const gchar* name, GBusNameWatcherFlags flags,
                       GBusNameAppearedCallback appeared, GBusNameVanishedCallback vanished,
                       gpointer data, GDestroyNotify free_data) {
  static const auto next = real<decltype(&g_bus_watch_name)>("g_bus_watch_name");
  if (!from_tray_library(__builtin_return_address(0))) {
    return next(type, name, flags, appeared, vanished, data, free_data);
  }
  return next(type, name, flags, on_appeared, on_vanished,
              new Watch{appeared, vanished, data, free_data}, free_watch);
}

}  // extern "C"
