/*
 * Runs a test script in the first page that loads, answers that page's requests under /__driver/
 * so the script can act on the GTK window, and ends the process with one JSON result line on
 * stdout. attached stores the GTK backend and hooks termination signals, and page_loaded starts
 * the script. The script's completion goes to script_done, which may take a screenshot before
 * exit_with prints the line, removes the scratch folder and exits. The members are shared between
 * the hooks and serve: the page label, the run counter and rerun flag, the queues that pair
 * finished downloads with waiting requests, a pending file choice, and a scratch folder that is
 * created on first use.
 */
#include "driver.hpp"

#include <glib-unix.h>
#include <jsc/jsc.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "driver_scripts.hpp"
#include "gtk.backend.hpp"

namespace e2e {
namespace {

using hull::gtk::CHandle;
using hull::gtk::GCharHandle;
using hull::gtk::GErrorHandle;
using hull::gtk::GObjectPtr;

// serve handles only paths with this prefix, and the rest names the route:
// "/__driver/read?path=%2Ftmp" gives route "read".
constexpr std::string_view kPrefix = "/__driver/";

using ParamsHandle = CHandle<GHashTable, g_hash_table_unref>;

// A decoded query parameter of a route ("read?path=%2Ftmp%2Fx"); empty when absent.
std::string query_value(std::string_view path, const char* key) {
  const auto query = path.find('?');
  if (query == std::string_view::npos) return {};
  const std::string text(path.substr(query + 1));
  // "read?path=%2Ftmp%2Fx" gives text "path=%2Ftmp%2Fx", which is decoded into a table mapping
  // path to "/tmp/x". A query that cannot be parsed yields a null table and so an empty answer.
  const ParamsHandle params(g_uri_parse_params(text.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr));
  if (!params) return {};
  const auto* value = static_cast<const char*>(g_hash_table_lookup(params.get(), key));
  return value ? value : "";
}

// Where a shown menu item with that text is, in screen coordinates: {x, y} of its middle, or
// null. Mnemonic marks do not count.
nlohmann::json find_menu_item(GtkWidget* widget, const std::string& text) {
  // Only mapped menu items are matched. Underscores are removed from the label, so "_File" matches
  // "File". Items whose size is 1 pixel or less are skipped.
  if (GTK_IS_MENU_ITEM(widget) && gtk_widget_get_mapped(widget)) {
    const char* shown = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
    std::string label = shown ? shown : "";
    std::erase(label, '_');
    GtkAllocation box{};
    gtk_widget_get_allocation(widget, &box);
    if (label == text && box.width > 1 && box.height > 1) {
      int x = 0, y = 0;
      // The allocation is relative to the widget's window, so that window's screen origin is
      // added. With origin (100,200) and box x=10, y=5, w=80, h=20 the answer is {150, 215}.
      gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
      return {{"x", x + box.x + box.width / 2}, {"y", y + box.y + box.height / 2}};
    }
  }
  nlohmann::json found;
  if (GTK_IS_CONTAINER(widget)) {
    // The lambda captures nothing, so it can be passed as a plain callback; the text and the
    // result reach it through this struct.
    struct Search {
      const std::string* text;
      nlohmann::json* found;
    } search{&text, &found};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          auto& search = *static_cast<Search*>(data);
          // The search is depth first and the first match wins. Once found is set, the remaining
          // children are still visited but not searched.
          if (search.found->is_null()) *search.found = find_menu_item(child, *search.text);
        },
        &search);
  }
  return found;
}

nlohmann::json json_body(const hull::SchemeRequest& request) {
  // Exceptions are off, so an empty or malformed body yields a discarded value. That value is
  // neither object, string nor array, so every route's check rejects it.
  return nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
}

hull::SchemeResponse json_response(const nlohmann::json& value) {
  const std::string text = value.dump();
  return {200, "application/json", {text.begin(), text.end()}, {}};
}

hull::SchemeResponse status_response(int status) { return {status, "text/plain", {}, {}}; }

void write_line(const std::string& line) {
  const std::string text = line + "\n";
  // The line is written straight to the file descriptor because exit_with ends with _Exit, which
  // does not flush stdio buffers. The write's result is ignored.
  [[maybe_unused]] auto written = ::write(STDOUT_FILENO, text.data(), text.size());
}

void free_event(GdkEvent* event) { gdk_event_free(event); }
using EventHandle = CHandle<GdkEvent, free_event>;
using SurfaceHandle = CHandle<cairo_surface_t, cairo_surface_destroy>;

}  // namespace

Driver::Driver(DriverOptions options) : options_(std::move(options)) {}

// The scratch folder is removed when the driver is destroyed; removal errors are ignored.
Driver::~Driver() {
  if (!scratch_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir_, ignored);
  }
}

// The folder is created on first need, by the write route or the downloads folder. If it cannot be
// made, the process ends with a JSON error line.
const std::string& Driver::scratch_dir() {
  if (scratch_dir_.empty()) {
    GErrorHandle error;
    const GCharHandle made(g_dir_make_tmp("tallvik-driver-XXXXXX", error.out()));
    if (!made) {
      exit_with(false, nlohmann::json({{"ok", false},
                                       {"error", std::string("no scratch folder: ") +
                                                     (error ? error->message : "unknown")}})
                           .dump());
    }
    scratch_dir_ = made.get();
  }
  return scratch_dir_;
}

// Every ending goes through here. _Exit skips destructors, so the scratch folder must be removed
// before it. The exit status is 0 only when ok.
void Driver::exit_with(bool ok, const std::string& line) {
  write_line(line);
  if (!scratch_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir_, ignored);
  }
  std::_Exit(ok ? 0 : 1);
}

void Driver::attached(hull::Backend& backend) {
  // A backend that is not the GTK one makes this reference cast throw.
  backend_ = &dynamic_cast<hull::gtk::GtkBackend&>(backend);
  // A driver stopped from outside (a timeout) still leaves no scratch folder behind.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // The handler runs from the main loop. It never returns normally, because exit_with ends the
    // process.
    g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          auto& driver = *static_cast<Driver*>(data);
          driver.exit_with(false, R"({"ok":false,"error":"stopped by a signal"})");
        },
        this);
  }
}

void Driver::stopping() {
  // Reaching this means the script never reported, so the run counts as failed.
  exit_with(false, R"({"ok":false,"error":"the last window closed before the script ended"})");
}

std::vector<std::string> Driver::page_scripts() { return {std::string(hull::js::kDriver)}; }

// The first webview to load becomes the script's page. Loads of other webviews are ignored. A
// reload of that page reruns the script only after a run-again request.
void Driver::page_loaded(std::string_view webview_label) {
  if (page_label_.empty()) {
    page_label_ = std::string(webview_label);  // the script runs in the first page
  } else if (webview_label != page_label_ || !run_again_) {
    return;
  }
  // The flag is cleared before starting, so a later load does not run the script again unless
  // asked.
  run_again_ = false;
  start_script();
}

void Driver::start_script() {
  // Run carries the driver and the run number through the async call. It is heap allocated and
  // freed in the callback.
  struct Run {
    Driver* driver;
    unsigned number;
  };
  WebKitWebView* view = backend_->web_view(page_label_);
  // The script text is the body of a function called with no arguments; its returned value, or the
  // error, arrives in the callback.
  webkit_web_view_call_async_javascript_function(
      view, options_.script.c_str(), static_cast<gssize>(options_.script.size()), nullptr, nullptr,
      "tallvik-driver-script", nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        hull::guarded([&] {
          // Taking ownership first frees the Run on every return path, including runs that are
          // ignored.
          const std::unique_ptr<Run> run(static_cast<Run*>(data));
          auto& driver = *run->driver;
          GErrorHandle error;
          auto value =
              GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                  WEBKIT_WEB_VIEW(source), result, error.out()));
          // A run whose page went away for the next run says nothing.
          if (run->number != driver.runs_ || driver.run_again_) return;
          // When there is no value, the error's message is reported, or "script failed" if there
          // is none.
          if (!value) {
            driver.script_done(
                false,
                nlohmann::json({{"ok", false}, {"error", error ? error->message : "script failed"}})
                    .dump());
            return;
          }
          // undefined has no JSON form and is reported as null. Returning {a:1} prints
          // {"ok":true,"value":{"a":1}}.
          const GCharHandle json(
              jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
          driver.script_done(
              true, std::string("{\"ok\":true,\"value\":") + (json ? json.get() : "null") + "}");
        });
      },
      new Run{this, ++runs_});
}

void Driver::navigation_refused(std::string_view, std::string_view uri) {
  // Refused URIs are kept in order for the refused-navigations route.
  refused_navigations_.emplace_back(uri);
}

// The result is stored so that the screenshot callback can print it later.
void Driver::script_done(bool ok, std::string line) {
  result_ok_ = ok;
  result_line_ = std::move(line);
  WebKitWebView* view = backend_->web_view(page_label_);
  // Without a screenshot path or a view the process exits here, and no snapshot is requested.
  if (!options_.screenshot_path || !view) exit_with(result_ok_, result_line_);
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        hull::guarded([&] {
          auto& driver = *static_cast<Driver*>(data);
          GErrorHandle error;
          const SurfaceHandle surface(
              webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
          if (surface) {
            // The PNG write's status is not checked. Whether or not the snapshot succeeds, the
            // script's own result decides the exit.
            cairo_surface_write_to_png(surface.get(), driver.options_.screenshot_path->c_str());
          } else if (error) {
            g_printerr("screenshot failed: %s\n", error->message);
          }
          driver.exit_with(driver.result_ok_, driver.result_line_);
        });
      },
      this);
}

std::optional<hull::DialogAnswer> Driver::script_dialog(std::string_view,
                                                        const hull::ScriptDialog& dialog) {
  // Each dialog's message is recorded and the dialog is answered as confirmed.
  dialogs_.push_back(dialog.message);
  return hull::DialogAnswer{.confirmed = true};  // dismissed at once
}

std::optional<std::vector<std::string>> Driver::file_chooser(std::string_view) {
  // A choice answers one chooser only. Without a choice the answer is nullopt; after a non-string
  // choose-file body it is an empty selection.
  if (!next_choice_) return std::nullopt;
  auto choice = std::move(*next_choice_);
  next_choice_.reset();
  return choice;
}

std::optional<std::string> Driver::downloads_folder() {
  // The configured folder wins. Otherwise downloads go to a subfolder of the scratch folder, which
  // is created here if needed.
  if (options_.downloads_dir) return options_.downloads_dir;
  return scratch_dir() + "/downloads";
}

void Driver::download_finished(const std::string& path) {
  finished_downloads_.push_back(path);
  answer_downloads();
}

// Finished downloads and waiting requests are paired in arrival order, and either side may come
// first. If two downloads finish before any request, the first download request is answered at
// once with the first one.
void Driver::answer_downloads() {
  while (!finished_downloads_.empty() && !waiting_for_download_.empty()) {
    const std::string path = finished_downloads_.front();
    finished_downloads_.pop_front();
    hull::SchemeResponder responder = std::move(waiting_for_download_.front());
    waiting_for_download_.pop_front();
    responder.respond(
        json_response({{"name", std::filesystem::path(path).filename().string()}, {"path", path}}));
  }
}

// Motion, press and release events are synthesised and fed straight to GTK, so no real pointer
// moves. With window origin (100,50), a click at (10,20) has root coordinates (110,70).
void Driver::send_click(double x, double y) {
  WebKitWebView* web_view = backend_->web_view(page_label_);
  if (!web_view) return;
  GtkWidget* view = GTK_WIDGET(web_view);
  GdkWindow* target = gtk_widget_get_window(view);
  if (!target) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(target, &origin_x, &origin_y);
  // Motion and button events carry the place in fields of the same names.
  const auto place = [&](auto& at) {
    // The event holds a reference to its window and drops it when freed.
    at.window = GDK_WINDOW(g_object_ref(target));
    at.time = GDK_CURRENT_TIME;
    at.x = x;
    at.y = y;
    at.x_root = origin_x + x;
    at.y_root = origin_y + y;
  };
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    const EventHandle event(gdk_event_new(type));
    if (type == GDK_MOTION_NOTIFY) {
      place(event->motion);
    } else {
      place(event->button);
      event->button.button = 1;
      // The release carries button 1 in its state, marking the button as held until now.
      if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
    }
    gdk_event_set_device(event.get(), pointer);
    gtk_main_do_event(event.get());
  }
}

// A popup window becomes the drag source, but only drag_pointer moves a real pointer. Without it
// the window appears and no drag happens.
void Driver::drag_files(std::vector<std::string> uris, double x, double y) {
  WebKitWebView* web_view = backend_->web_view(page_label_);
  if (!web_view) return;
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_view));
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(target, &origin_x, &origin_y);

  // A small window over the page's top-left corner, offering the files as a file manager would.
  // GTK owns it as a top-level; it destroys itself once the drag ends.
  GtkWidget* source = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(source), origin_x + 10, origin_y + 10);
  gtk_window_resize(GTK_WINDOW(source), 60, 60);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  hull::gtk::connect_for_life<void(GtkWidget*, GdkDragContext*, GtkSelectionData*, guint, guint)>(
      source, "drag-data-get",
      [uris = std::move(uris)](GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint,
                               guint) mutable {
        std::vector<gchar*> list;
        // GTK needs a null-terminated array of mutable strings. They point into the captured
        // vector, which is why the lambda is mutable; they stay valid while it lives.
        for (auto& uri : uris) list.push_back(uri.data());
        list.push_back(nullptr);
        gtk_selection_data_set_uris(selection, list.data());
      });
  hull::gtk::connect_for_life<void(GtkWidget*, GdkDragContext*)>(
      source, "drag-end", [](GtkWidget* widget, GdkDragContext*) {
        // Destruction is deferred to idle, so the widget is not destroyed while its own drag-end
        // signal is still being emitted.
        g_idle_add_once([](gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }, widget);
      });
  gtk_widget_show_all(source);
  int source_x = 0, source_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(source), &source_x, &source_y);
  // The pointer itself is moved by the driver program, from outside the toolkit.
  if (options_.drag_pointer) {
    // The pointer drags from the middle of the 60 by 60 source to the page point in screen
    // coordinates. Page coordinates are truncated to int.
    options_.drag_pointer(source_x + 30, source_y + 30, origin_x + static_cast<int>(x),
                          origin_y + static_cast<int>(y));
  }
}

// Returns false for other paths so they go elsewhere. Every driver route answers at once, except
// download, which keeps its responder until a download finishes.
bool Driver::serve(const hull::SchemeRequest& request, hull::SchemeResponder& responder) {
  const std::string_view path = request.path;
  if (!path.starts_with(kPrefix)) return false;
  std::string_view route = path.substr(kPrefix.size());
  // The query is cut off only for matching the route; query_value still reads the full path.
  route = route.substr(0, route.find('?'));

  if (route == "dialogs") {
    responder.respond(json_response(dialogs_));
  } else if (route == "run-again") {
    // The next load of the same page restarts the script. The current run's result is then dropped
    // by the check in the callback.
    run_again_ = true;
    responder.respond(json_response(true));
  } else if (route == "refused-navigations") {
    responder.respond(json_response(refused_navigations_));
  } else if (route == "choose-file") {
    const auto value = json_body(request);
    // The choice is set even for a non-string body, which makes the next chooser return an empty
    // selection.
    next_choice_.emplace();
    if (value.is_string()) next_choice_->push_back(value.get<std::string>());
    responder.respond(json_response(true));
  } else if (route == "click") {
    const auto point = json_body(request);
    if (!point.is_object() || !point.contains("x") || !point.contains("y") ||
        !point["x"].is_number() || !point["y"].is_number()) {
      responder.respond(status_response(400));
      return true;
    }
    // A view that is not on the screen would take the events without a word and the page would
    // wait for a click that never comes: say so instead.
    WebKitWebView* web_view = backend_->web_view(page_label_);
    if (!web_view || !gtk_widget_get_mapped(GTK_WIDGET(web_view))) {
      responder.respond(status_response(409));
      return true;
    }
    // The page waits in this request; the click can only reach it once the request is answered.
    const double x = point["x"].get<double>();
    const double y = point["y"].get<double>();
    // The click is posted rather than sent here, because the page is waiting in this request; it
    // is answered first.
    backend_->post([this, x, y] { send_click(x, y); });
    responder.respond(json_response(true));
  } else if (route == "menu-item") {
    const std::string text = query_value(path, "text");
    nlohmann::json found;
    GList* toplevels = gtk_window_list_toplevels();
    // Top-level windows are searched until one has a match. If none does, the answer is JSON null.
    for (GList* window = toplevels; window && found.is_null(); window = window->next) {
      found = find_menu_item(GTK_WIDGET(window->data), text);
    }
    g_list_free(toplevels);
    responder.respond(json_response(found));
  } else if (route == "pointer-click") {
    const auto point = json_body(request);
    if (!options_.click_pointer || !point.is_object() || !point.contains("x") ||
        !point.contains("y") || !point["x"].is_number() || !point["y"].is_number()) {
      responder.respond(status_response(400));
      return true;
    }
    // Numeric coordinates are converted to int before being passed to click_pointer.
    options_.click_pointer(point["x"].get<int>(), point["y"].get<int>());
    responder.respond(json_response(true));
  } else if (route == "press-keys") {
    const auto keys = json_body(request);
    if (!options_.press_keys || !keys.is_array() ||
        !std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.is_string(); })) {
      responder.respond(status_response(400));
      return true;
    }
    options_.press_keys(keys.get<std::vector<std::string>>());
    responder.respond(json_response(true));
  } else if (route == "window-origin") {
    // The screen position of the page's web view, for clicks given in page coordinates.
    int x = 0, y = 0;
    // Without a view or a window the answer is {0,0}.
    if (WebKitWebView* view = backend_->web_view(page_label_)) {
      if (GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view))) {
        gdk_window_get_origin(target, &x, &y);
      }
    }
    responder.respond(json_response({{"x", x}, {"y", y}}));
  } else if (route == "drag-files") {
    const auto value = json_body(request);
    const bool valid = value.is_object() && value.contains("paths") && value["paths"].is_array() &&
                       value.contains("x") && value["x"].is_number() && value.contains("y") &&
                       value["y"].is_number() &&
                       std::all_of(value["paths"].begin(), value["paths"].end(),
                                   [](const auto& p) { return p.is_string(); });
    // A drag is refused with 400 if the body is invalid or no page has loaded yet.
    if (!valid || page_label_.empty()) {
      responder.respond(status_response(400));
      return true;
    }
    std::vector<std::string> uris;
    for (const auto& file : value["paths"]) {
      const GCharHandle uri(g_filename_to_uri(file.get<std::string>().c_str(), nullptr, nullptr));
      // Paths that cannot become file URIs, such as relative ones, are dropped silently.
      if (uri) uris.emplace_back(uri.get());
    }
    drag_files(std::move(uris), value["x"].get<double>(), value["y"].get<double>());
    responder.respond(json_response(true));
  } else if (route == "download") {
    // The responder moves into the queue and may be answered at once if a download has already
    // finished.
    waiting_for_download_.push_back(std::move(responder));
    answer_downloads();
  } else if (route == "read") {
    const std::string file = query_value(path, "path");
    GCharHandle contents;
    gsize length = 0;
    // Any read failure answers 404.
    if (g_file_get_contents(file.c_str(), contents.out(), &length, nullptr)) {
      std::vector<std::uint8_t> bytes(contents.get(), contents.get() + length);
      responder.respond({200, "application/octet-stream", std::move(bytes), {}});
    } else {
      responder.respond(status_response(404));
    }
  } else if (route == "write") {
    const std::string name = query_value(path, "name");
    // Only the last component is kept, so "a/b.txt" becomes "b.txt". A name ending in a slash
    // gives an empty base and becomes "file".
    const std::string base =
        std::filesystem::path(name.empty() ? "file" : name).filename().string();
    const std::string file = scratch_dir() + "/" + (base.empty() ? "file" : base);
    // The write's success is not checked; the answer is the file's path either way.
    g_file_set_contents(file.c_str(), reinterpret_cast<const gchar*>(request.body.data()),
                        static_cast<gssize>(request.body.size()), nullptr);
    responder.respond(json_response(file));
  } else {
    responder.respond(status_response(404));
  }
  return true;
}

}  // namespace e2e
