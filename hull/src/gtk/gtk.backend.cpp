/*
 * Sets up GTK and WebKitGTK, opens the shared engine state and keeps the list of open windows.
 * initialize brings up GTK. start then creates the data and cache folders, builds one web context
 * over a website data manager rooted in them, registers the schemes and hooks downloads on it. run
 * blocks in the GTK main loop until quit ends it, and post queues work onto that loop. Window
 * records live in windows_ and are found by a linear search on label or web view; when GTK reports
 * a widget destroyed, its record is dropped and the App is told the label.
 */
#include "gtk.backend.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "app.hpp"
#include "gtk.tray.hpp"
#include "hull/fatal.hpp"
#include "wkg.scheme.hpp"

namespace hull {

std::unique_ptr<Backend> make_backend() { return std::make_unique<gtk::GtkBackend>(); }

namespace gtk {
namespace {

// The first configured window's data_directory wins; without one, the folder is the identifier
// below the user data folder, so "com.example.app" gives <user data dir>/com.example.app.
std::string data_directory(const Context& context) {
  const auto& windows = context.config.app.windows;
  if (!windows.empty() && windows.front().data_directory) return *windows.front().data_directory;
  return take_string(
      g_build_filename(g_get_user_data_dir(), context.config.identifier.c_str(), nullptr));
}

}  // namespace

GtkBackend::GtkBackend() = default;
GtkBackend::~GtkBackend() = default;

void GtkBackend::initialize() {
  GErrorHandle error;
  // Fails when there is no display to open. The error may then be empty, which is why the message
  // falls back to "no display".
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, error.out())) {
    fatal("Failed to initialize gtk backend!", error ? error->message : "no display");
  }
}

// Returns an Error without building the web context when either folder cannot be created; app_ is
// set before that check, so it is set either way.
Result<void> GtkBackend::start(App& app, const Context& context) {
  app_ = &app;
  const std::string data_dir = data_directory(context);
  const std::string cache_dir = data_dir + "/cache";
  for (const auto& dir : {data_dir, cache_dir}) {
    // 0700 keeps the engine's cookies, storage and cache readable by the owner only.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
      return Error{"cannot create the web view's data folder " + dir + ": " + std::strerror(errno)};
    }
  }
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context_ = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  register_schemes(*this, web_context_.get());
  // The connection is kept in signals_ so the download hook lasts as long as the back end.
  signals_.push_back(attach_downloads(*this, web_context_.get()));
  return {};
}

void GtkBackend::run() {
  gtk_main();
  // The process leaves without running destructors; the tray icons' picture files would stay.
  trays_.reset();
}

void GtkBackend::quit() { gtk_main_quit(); }

void GtkBackend::post(std::function<void()> task) {
  using Task = std::function<void()>;
  // Always queued, even on the main thread: the caller's work finishes first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        // Returning G_SOURCE_REMOVE makes the task run once; GLib then calls the destroy function,
        // which deletes the heap copy of the task.
        guarded([&] { (*static_cast<Task*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

std::string GtkBackend::downloads_folder() const {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // The XDG download folder can be unset, in which case the home folder is used.
  return folder ? folder : g_get_home_dir();
}

const WindowRecord* GtkBackend::window_labeled(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->label == label) return window.get();
  }
  return nullptr;
}

const WindowRecord* GtkBackend::window_showing(const WebKitWebView* view) const {
  for (const auto& window : windows_) {
    if (window->web_view.get() == view) return window.get();
  }
  return nullptr;
}

// Same search as window_labeled, but gives a mutable record for code that changes a window.
WindowRecord* GtkBackend::window_record(std::string_view label) {
  for (const auto& window : windows_) {
    if (window->label == label) return window.get();
  }
  return nullptr;
}

WebKitWebView* GtkBackend::web_view(std::string_view label) const {
  const WindowRecord* window = window_labeled(label);
  return window ? window->web_view.get() : nullptr;
}

// A widget with no record leaves label empty, and window_closed is still called with it.
void GtkBackend::window_destroyed(GtkWidget* widget) {
  std::string label;
  std::erase_if(windows_, [&](const auto& window) {
    if (window->window.get() != widget) return false;
    label = window->label;
    return true;
  });
  app_->window_closed(label);
}

}  // namespace gtk
}  // namespace hull
