/*
 * Drives the application for automated runs. Once the first page of an attached web view finishes
 * loading, the hook script runs in it, and its outcome becomes one JSON line on standard output
 * before the process exits with 0 or 1, optionally after a PNG snapshot. While the script runs,
 * the page talks back through requests under "/__driver/", which handles() answers: it records and
 * dismisses script dialogs, preloads file-chooser answers, synthesizes clicks and drags, forwards
 * pointer and key actions to the hooks, and pairs finished downloads with waiting requests in
 * arrival order. Scratch files, and the downloads folder unless the hooks name one, live under a
 * temporary directory made at construction.
 */
#include "driver.hpp"

#include <glib/gstdio.h>
#include <jsc/jsc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app.hpp"
#include "scheme.hpp"

namespace hull::gtk {
namespace {

// Routes handled here all start with this prefix; handles() returns false for any other path.
constexpr std::string_view kPrefix = "/__driver/";

// A decoded query parameter of a driver route ("read?path=%2Ftmp%2Fx"); empty when absent.
std::string query_value(std::string_view path, const char* key) {
  // Without a '?' there are no parameters; for "read?path=%2Ftmp%2Fx" the text after '?' is
  // "path=%2Ftmp%2Fx", which GLib splits on '&' and percent-decodes so that path maps to "/tmp/x".
  const auto query = path.find('?');
  if (query == std::string_view::npos) return {};
  const std::string text(path.substr(query + 1));
  GHashTable* params = g_uri_parse_params(text.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (!params) return {};
  // The table owns its strings, so the value is copied into result before the table is released.
  const auto* value = static_cast<const char*>(g_hash_table_lookup(params, key));
  std::string result = value ? value : "";
  g_hash_table_unref(params);
  return result;
}

// The request's body as JSON; a discarded value when it is not JSON.
nlohmann::json json_body(WebKitURISchemeRequest* request) {
  const auto body = read_request_body(request);
  // Parsing with exceptions disabled turns a malformed body into a discarded value, which then
  // fails the is_string, is_object and is_array checks of the routes instead of throwing.
  return nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
}

void reply_json(WebKitURISchemeRequest* request, const nlohmann::json& value) {
  const std::string text = value.dump();
  finish_request(request, {200, "application/json", {text.begin(), text.end()}, {}});
}

// Where a shown menu item with that text is, in screen coordinates: {x, y} of its middle, or
// null. Mnemonic marks do not count.
nlohmann::json find_menu_item(GtkWidget* widget, const std::string& text) {
  // Only mapped items count, so menus that exist but are not shown are passed over.
  if (GTK_IS_MENU_ITEM(widget) && gtk_widget_get_mapped(widget)) {
    std::string label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget))
                            ? gtk_menu_item_get_label(GTK_MENU_ITEM(widget))
                            : "";
    // Mnemonic underscores are dropped, so "_File" matches "File".
    std::erase(label, '_');
    GtkAllocation box{};
    gtk_widget_get_allocation(widget, &box);
    // Items with a width or height of 1 or less are skipped, so only an item with a visible size
    // yields a point.
    if (label == text && box.width > 1 && box.height > 1) {
      int x = 0, y = 0;
      gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
      // The middle in screen terms: with a window origin of (100, 200) and a box at (10, 5) sized
      // 80×20, the answer is {x: 150, y: 215}.
      return {{"x", x + box.x + box.width / 2}, {"y", y + box.y + box.height / 2}};
    }
  }
  nlohmann::json found;
  // Depth-first search through every child, internal ones included since forall is used; once a
  // match is found, later siblings are not searched.
  if (GTK_IS_CONTAINER(widget)) {
    struct Search {
      const std::string* text;
      nlohmann::json* found;
    } search{&text, &found};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          auto& search = *static_cast<Search*>(data);
          if (search.found->is_null()) *search.found = find_menu_item(child, *search.text);
        },
        &search);
  }
  return found;
}

// Writes straight to the descriptor rather than through stdio, so the line is out before _Exit,
// which does not flush stdio buffers.
void write_line(const std::string& line) {
  std::string text = line + "\n";
  [[maybe_unused]] auto written = ::write(STDOUT_FILENO, text.data(), text.size());
}

}  // namespace

Driver::Driver(App& app, DriverHooks hooks) : app_(app), hooks_(std::move(hooks)) {
  // A fresh private temporary directory holds scratch files; if it cannot be made, /tmp is used
  // instead.
  gchar* scratch = g_dir_make_tmp("tallvik-driver-XXXXXX", nullptr);
  scratch_dir_ = scratch ? scratch : "/tmp";
  g_free(scratch);
  downloads_dir_ = hooks_.downloads_dir ? *hooks_.downloads_dir : scratch_dir_ + "/downloads";
}

Driver::~Driver() = default;

// Each attached web view reports load finishes, script dialogs and file-chooser requests to this
// driver, which must outlive the views since `this` is the handlers' data.
void Driver::attach(Window& window) {
  g_signal_connect(window.web_view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) {
                       guarded([&] { static_cast<Driver*>(data)->on_load_finished(view); });
                     }
                   }),
                   this);
  g_signal_connect(window.web_view, "script-dialog",
                   G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
                     return static_cast<gboolean>(guarded(
                         [&] { return static_cast<Driver*>(data)->on_script_dialog(dialog); }));
                   }),
                   this);
  g_signal_connect(
      window.web_view, "run-file-chooser",
      G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
        return static_cast<gboolean>(
            guarded([&] { return static_cast<Driver*>(data)->on_file_chooser(request); }));
      }),
      this);
}

void Driver::on_load_finished(WebKitWebView* view) {
  if (started_) return;  // the script runs once, in the first page
  started_ = true;
  // The hook script runs as the body of an async function in the page, so it may await; its
  // settled value reaches on_script_done.
  webkit_web_view_call_async_javascript_function(
      view, hooks_.script.c_str(), static_cast<gssize>(hooks_.script.size()), nullptr, nullptr,
      "tallvik-driver-script", nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        guarded(
            [&] { static_cast<Driver*>(data)->on_script_done(WEBKIT_WEB_VIEW(source), result); });
      },
      this);
}

void Driver::on_script_done(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  // A failed or rejected script gives {"ok":false,"error":...} and exit status 1.
  if (!value) {
    nlohmann::json line = {{"ok", false}, {"error", error ? error->message : "script failed"}};
    if (error) g_error_free(error);
    finish(view, false, line.dump());
    return;
  }
  // An undefined result is reported as null; a script returning 42 gives {"ok":true,"value":42}.
  gchar* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  std::string line = std::string("{\"ok\":true,\"value\":") + (json ? json : "null") + "}";
  g_free(json);
  g_object_unref(value);
  finish(view, true, std::move(line));
}

// Records the outcome. Without a screenshot path it prints and exits at once; with one, it prints
// and exits only in the snapshot callback, so the picture shows the page as the script left it.
void Driver::finish(WebKitWebView* view, bool ok, std::string line) {
  result_ok_ = ok;
  result_line_ = std::move(line);
  if (!hooks_.screenshot_path) {
    write_line(result_line_);
    // _Exit skips destructors and atexit handlers, ending the process without tearing down GTK or
    // WebKit.
    std::_Exit(ok ? 0 : 1);
  }
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& driver = *static_cast<Driver*>(data);
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A failed snapshot is reported on stderr but does not change the result line or the exit
        // status.
        if (surface) {
          cairo_surface_write_to_png(surface, driver.hooks_.screenshot_path->c_str());
          cairo_surface_destroy(surface);
        } else if (error) {
          g_printerr("screenshot failed: %s\n", error->message);
          g_error_free(error);
        }
        write_line(driver.result_line_);
        std::_Exit(driver.result_ok_ ? 0 : 1);
      },
      this);
}

// Synthesizes a left click at page point (x, y) on the first window's web view: a motion, a press
// and a release, fed straight into GTK's event dispatch.
void Driver::send_click(double x, double y) {
  if (app_.windows.empty()) return;
  GtkWidget* view = GTK_WIDGET(app_.windows.front()->web_view);
  GdkWindow* target = gtk_widget_get_window(view);
  if (!target) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  int origin_x = 0, origin_y = 0;
  // Root coordinates are the window's screen origin plus the page point; an origin of (50, 80) and
  // a point of (10, 20) give (60, 100).
  gdk_window_get_origin(target, &origin_x, &origin_y);
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      // Each event holds its own reference to the window, which gdk_event_free drops.
      event->motion.window = GDK_WINDOW(g_object_ref(target));
      event->motion.time = GDK_CURRENT_TIME;
      event->motion.x = x;
      event->motion.y = y;
      event->motion.x_root = origin_x + x;
      event->motion.y_root = origin_y + y;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(target));
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = x;
      event->button.y = y;
      event->button.x_root = origin_x + x;
      event->button.y_root = origin_y + y;
      event->button.button = 1;
      // The release carries button 1 in its state, as a real release does, since the button was
      // down until then.
      if (type == GDK_BUTTON_RELEASE) event->button.state = GDK_BUTTON1_MASK;
    }
    gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// Starts a real drag of the given file URIs from a small popup window to page point (x, y) of the
// first window; the caller must make sure a window exists. The toolkit side only offers the data,
// and the pointer motion comes from the drag_pointer hook.
void Driver::drag_files(std::vector<std::string> uris, double x, double y) {
  Window& window = *app_.windows.front();
  GtkWidget* view = GTK_WIDGET(window.web_view);
  GdkWindow* target = gtk_widget_get_window(view);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(target, &origin_x, &origin_y);

  // A small window over the page's top-left corner, offering the files as a file manager would.
  GtkWidget* source = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(source), origin_x + 10, origin_y + 10);
  gtk_window_resize(GTK_WINDOW(source), 60, 60);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  struct Offer {
    GtkWidget* source;
    std::vector<std::string> uris;
  };
  // The offer is tied to the popup's lifetime, so the URI strings stay valid for every
  // drag-data-get until the popup is destroyed.
  auto* offer = new Offer{source, std::move(uris)};
  g_object_set_data_full(G_OBJECT(source), "hull-driver-offer", offer,
                         [](gpointer p) { delete static_cast<Offer*>(p); });
  g_signal_connect(source, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint,
                                  guint, gpointer data) {
                     auto* offer = static_cast<Offer*>(data);
                     std::vector<gchar*> list;
                     // gtk_selection_data_set_uris takes a null-terminated array of char pointers;
                     // the strings are borrowed from the offer.
                     for (auto& uri : offer->uris) list.push_back(uri.data());
                     list.push_back(nullptr);
                     gtk_selection_data_set_uris(selection, list.data());
                   }),
                   offer);
  g_signal_connect(source, "drag-end",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, gpointer) {
                     // The popup is destroyed from an idle callback rather than inside the
                     // drag-end emission that is still using it.
                     g_idle_add_once([](gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }, widget);
                   }),
                   nullptr);
  gtk_widget_show_all(source);
  int source_x = 0, source_y = 0;
  // The popup's real screen origin is read back, and the hook gets its middle (30 px into the
  // 60×60 window) as the drag start and the page point in screen coordinates as the end.
  gdk_window_get_origin(gtk_widget_get_window(source), &source_x, &source_y);
  // The pointer itself is moved by the driver program, from outside the toolkit.
  if (hooks_.drag_pointer) {
    hooks_.drag_pointer(source_x + 30, source_y + 30, origin_x + static_cast<int>(x),
                        origin_y + static_cast<int>(y));
  }
}

// Records each script dialog's message for the "dialogs" route; confirm and before-unload dialogs
// are answered yes, and returning true means WebKit shows no dialog.
bool Driver::on_script_dialog(WebKitScriptDialog* dialog) {
  dialogs_.emplace_back(webkit_script_dialog_get_message(dialog));
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
      webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
  return true;  // handled: dismissed at once
}

// Answers one file chooser with the choice set by the "choose-file" route: a path selects that
// file and a null choice cancels. With nothing pending, false lets WebKit show its own chooser.
bool Driver::on_file_chooser(WebKitFileChooserRequest* request) {
  if (!next_choice_) return false;
  // The choice is consumed, so each "choose-file" call serves only the next chooser.
  auto choice = std::move(*next_choice_);
  next_choice_.reset();
  if (choice) {
    const gchar* files[] = {choice->c_str(), nullptr};
    webkit_file_chooser_request_select_files(request, files);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  return true;
}

// Paths queue here until a "download" request takes them.
void Driver::download_finished(const std::string& path) {
  finished_downloads_.push_back(path);
  answer_downloads();
}

// Pairs finished downloads with waiting requests first in, first out; two downloads finishing
// before one request leave one path queued for the next request.
void Driver::answer_downloads() {
  while (!finished_downloads_.empty() && !waiting_for_download_.empty()) {
    const std::string path = finished_downloads_.front();
    finished_downloads_.pop_front();
    WebKitURISchemeRequest* request = waiting_for_download_.front();
    waiting_for_download_.pop_front();
    gchar* name = g_path_get_basename(path.c_str());
    reply_json(request, {{"name", name}, {"path", path}});
    g_free(name);
    // Drops the reference taken when the request was queued, now that it is answered.
    g_object_unref(request);
  }
}

// Claims and answers every request whose path starts with the prefix, returning true. Route names
// are compared without the query string, so "read?path=..." selects "read".
bool Driver::handles(WebKitURISchemeRequest* request, std::string_view path) {
  if (path.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view route = path.substr(kPrefix.size());
  route = route.substr(0, route.find('?'));

  if (route == "dialogs") {
    reply_json(request, dialogs_);
  } else if (route == "choose-file") {
    const auto value = json_body(request);
    // emplace leaves a pending choice of null, meaning cancel; a string body replaces it with a
    // path.
    next_choice_.emplace();
    if (value.is_string()) *next_choice_ = value.get<std::string>();
    reply_json(request, true);
  } else if (route == "click") {
    const auto point = json_body(request);
    if (!point.is_object() || !point.contains("x") || !point.contains("y") ||
        !point["x"].is_number() || !point["y"].is_number()) {
      finish_request(request, {400, "text/plain", {}, {}});
      return true;
    }
    // The page waits in this request; the click can only reach it once the request is answered.
    auto* click = new std::pair<Driver*, std::pair<double, double>>(
        this, {point["x"].get<double>(), point["y"].get<double>()});
    // The heap pair passes to the idle callback, which frees it through the unique_ptr.
    g_idle_add_once(
        [](gpointer data) {
          std::unique_ptr<std::pair<Driver*, std::pair<double, double>>> click(
              static_cast<std::pair<Driver*, std::pair<double, double>>*>(data));
          guarded([&] { click->first->send_click(click->second.first, click->second.second); });
        },
        click);
    // The reply goes out now, before the idle click runs.
    reply_json(request, true);
  } else if (route == "menu-item") {
    const std::string text = query_value(path, "text");
    nlohmann::json found;
    // Toplevels are searched in list order until one yields a point; when no item matches, the
    // answer is null.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* window = toplevels; window && found.is_null(); window = window->next) {
      found = find_menu_item(GTK_WIDGET(window->data), text);
    }
    g_list_free(toplevels);
    reply_json(request, found);
  } else if (route == "pointer-click") {
    const auto point = json_body(request);
    if (!hooks_.click_pointer || !point.is_object() || !point.contains("x") ||
        !point.contains("y") || !point["x"].is_number() || !point["y"].is_number()) {
      finish_request(request, {400, "text/plain", {}, {}});
      return true;
    }
    // The pointer hook gets whole screen coordinates, so fractional numbers are truncated.
    hooks_.click_pointer(point["x"].get<int>(), point["y"].get<int>());
    reply_json(request, true);
  } else if (route == "press-keys") {
    const auto keys = json_body(request);
    if (!hooks_.press_keys || !keys.is_array() ||
        !std::all_of(keys.begin(), keys.end(), [](const auto& k) { return k.is_string(); })) {
      finish_request(request, {400, "text/plain", {}, {}});
      return true;
    }
    hooks_.press_keys(keys.get<std::vector<std::string>>());
    reply_json(request, true);
  } else if (route == "window-origin") {
    // The screen position of the main window's page, for clicks given in page coordinates.
    int x = 0, y = 0;
    // With no window, or a view not yet realized, the answer is {x: 0, y: 0}.
    if (!app_.windows.empty()) {
      if (GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(app_.windows.front()->web_view))) {
        gdk_window_get_origin(target, &x, &y);
      }
    }
    reply_json(request, {{"x", x}, {"y", y}});
  } else if (route == "drag-files") {
    const auto value = json_body(request);
    const bool valid = value.is_object() && value.contains("paths") && value["paths"].is_array() &&
                       value.contains("x") && value["x"].is_number() && value.contains("y") &&
                       value["y"].is_number() &&
                       std::all_of(value["paths"].begin(), value["paths"].end(),
                                   [](const auto& p) { return p.is_string(); });
    if (!valid || app_.windows.empty()) {
      finish_request(request, {400, "text/plain", {}, {}});
      return true;
    }
    std::vector<std::string> uris;
    for (const auto& path : value["paths"]) {
      // Paths that cannot become file URIs, such as relative ones, are dropped.
      gchar* uri = g_filename_to_uri(path.get<std::string>().c_str(), nullptr, nullptr);
      if (uri) uris.emplace_back(uri);
      g_free(uri);
    }
    drag_files(std::move(uris), value["x"].get<double>(), value["y"].get<double>());
    reply_json(request, true);
  } else if (route == "download") {
    // The request is held with an extra reference until a finished download answers it, which may
    // be much later.
    waiting_for_download_.push_back(request);
    g_object_ref(request);
    answer_downloads();
  } else if (route == "read") {
    gchar* contents = nullptr;
    gsize length = 0;
    const std::string file = query_value(path, "path");
    // Replies with the file's raw bytes, or 404 when it cannot be read.
    if (g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
      std::vector<std::uint8_t> bytes(contents, contents + length);
      g_free(contents);
      finish_request(request, {200, "application/octet-stream", std::move(bytes), {}});
    } else {
      finish_request(request, {404, "text/plain", {}, {}});
    }
  } else if (route == "write") {
    const std::string name = query_value(path, "name");
    const auto body = read_request_body(request);
    // Only the base name of the requested name is kept, so the file lands directly in the scratch
    // directory; an empty name becomes "file".
    gchar* base = g_path_get_basename(name.empty() ? "file" : name.c_str());
    const std::string file = scratch_dir_ + "/" + base;
    g_free(base);
    g_file_set_contents(file.c_str(), reinterpret_cast<const gchar*>(body.data()),
                        static_cast<gssize>(body.size()), nullptr);
    // The reply is the full path of the written file.
    reply_json(request, file);
  } else {
    // Unknown routes under the prefix get 404 but still count as handled.
    finish_request(request, {404, "text/plain", {}, {}});
  }
  return true;
}

}  // namespace hull::gtk
