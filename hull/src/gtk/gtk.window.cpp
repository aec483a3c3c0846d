// Windows and their web views on GTK/WebKitGTK: created as the App sets them up, their events
// reported to the App, and what the toolkit knows about them.

#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app.hpp"
#include "gtk.backend.hpp"

namespace hull::gtk {
namespace {

// A negative logical length is clamped to 0, and a scale below 1 is treated as 1, so the result
// never goes negative: logical 800 at scale 2 gives 1600, and logical -5 gives 0.
std::uint32_t physical_length(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(0, logical) * std::max(1, scale));
}

// Unlike lengths, coordinates keep their sign and are only multiplied, with the same floor of 1 on
// the scale: (-10, 20) at scale 2 gives (-20, 40).
PhysicalPosition physical_position(int x, int y, int scale) {
  return {x * std::max(1, scale), y * std::max(1, scale)};
}

// Releases this code's reference to a user script, for use as the CHandle deleter.
void free_user_script(WebKitUserScript* script) { webkit_user_script_unref(script); }

// Each setup script is injected into the top frame only, at document start, and only into pages
// matching the single pattern in setup.script_pages. The loop's handle drops this code's reference
// once the script has been added to the manager.
GObjectPtr<WebKitUserContentManager> script_manager(const WindowSetup& setup) {
  // The allow-list must end with a null entry, as the WebKit API expects.
  const gchar* const allow_list[] = {setup.script_pages.c_str(), nullptr};
  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& source : setup.scripts) {
    const CHandle<WebKitUserScript, free_user_script> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  return manager;
}

// Copies the App's window settings onto a GTK window that has not yet been shown.
void apply_window_config(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width),
                              static_cast<int>(config.height));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // The window is moved only when both coordinates are given; a lone x or y is ignored.
  if (config.x && config.y) {
    gtk_window_move(window, static_cast<int>(*config.x), static_cast<int>(*config.y));
  }
  // Hints are set only when some limit is given. A missing minimum side becomes 0 and a missing
  // maximum side becomes G_MAXINT, so max_width 800 alone yields a maximum of 800 by G_MAXINT.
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
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
}

// Sets the process-wide default icon, which GTK uses for windows without their own icon. It runs
// on every window creation and does nothing when there is no icon or its pixel data is empty. The
// stride of width * 4 means the pixels must be tightly packed RGBA with alpha.
void set_default_icon(const Context& context) {
  if (!context.default_window_icon || context.default_window_icon->rgba.empty()) return;
  const Image& icon = *context.default_window_icon;
  // Refers to the compiled-in pixels; GdkPixbuf never writes to them.
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_default_icon(pixbuf.get());
}

// Any other dialog type yields nullopt, and the script-dialog handler then leaves the dialog to
// WebKit.
std::optional<ScriptDialog::Kind> dialog_kind(WebKitScriptDialogType type) {
  switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      return ScriptDialog::Kind::Alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      return ScriptDialog::Kind::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      return ScriptDialog::Kind::Prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      return ScriptDialog::Kind::BeforeUnload;
  }
  return std::nullopt;
}

// Compares byte by byte, lowercasing ASCII letters. The cast to unsigned char keeps std::tolower
// defined for bytes above 127. For example, "Adwaita-Dark" ends with "-dark".
bool ends_with_ignoring_case(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// The theme is dark when GTK's prefer-dark setting is on or the theme name ends in "-dark" or
// ":dark", ignoring case. Without GTK settings it is Light. GCharHandle frees the name string
// returned by g_object_get.
Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return Theme::Light;
  gboolean prefer_dark = FALSE;
  GCharHandle name;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               name.out(), nullptr);
  const std::string theme = name ? name.get() : "";
  const bool dark = prefer_dark || ends_with_ignoring_case(theme, "-dark") ||
                    ends_with_ignoring_case(theme, ":dark");
  return dark ? Theme::Dark : Theme::Light;
}

// GDK reports geometry and work area in logical pixels; both are scaled by the monitor's factor.
// For example, width 1920 at factor 2 becomes 3840. The name is taken from the monitor's model and
// stays empty when there is none.
MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle geometry{};
  GdkRectangle work_area{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  MonitorInfo info;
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

// On X11 only, writes the window title into WM_NAME as an 8-bit UTF8_STRING, replacing any earlier
// value. It needs the window's GDK surface, so it does nothing before the window is realized or
// when there is no title.
void set_window_name_property(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (!surface || !GDK_IS_X11_WINDOW(surface)) return;
  const char* title = gtk_window_get_title(GTK_WINDOW(window));
  if (!title) return;
  gdk_property_change(surface, gdk_atom_intern_static_string("WM_NAME"),
                      gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(title), static_cast<int>(std::strlen(title)));
}

// The window is configured and its web view added, handlers are connected, the start page is
// loaded, and only then is the record kept and the window shown. As a result, maximize and
// fullscreen are requested before the first show.
Result<void> GtkBackend::create_window(const WindowSetup& setup) {
  const WindowConfig& config = setup.config;
  set_default_icon(app_->context());

  auto record = std::make_unique<WindowRecord>();
  record->label = config.label;
  // The record keeps its own reference alongside GTK's ownership of toplevel windows.
  record->window = GObjectPtr<GtkWidget>::ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (!record->window) return Error{"cannot create the window " + config.label};
  GtkWidget* widget = record->window.get();
  apply_window_config(GTK_WINDOW(widget), config);

  // Developer tools stay off unless asked for, and page scripts may never open windows on their
  // own.
  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools.value_or(false));
  webkit_settings_set_enable_javascript(settings.get(), !config.javascript_disabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());
  const auto scripts = script_manager(setup);
  // ref_sink takes ownership of the new view's floating reference, so the record still owns the
  // view after the container adds its own.
  record->web_view = GObjectPtr<WebKitWebView>::ref_sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager",
                   scripts.get(), "settings", settings.get(), nullptr)));
  if (!record->web_view) {
    // The destroy handler is not connected yet, so this destruction never reaches
    // window_destroyed; the record is dropped on return.
    gtk_widget_destroy(widget);
    return Error{"cannot create the web view of the window " + config.label};
  }
  WebKitWebView* view = record->web_view.get();
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

  // Handlers capture the App by reference and a copy of the label, so they do not depend on the
  // record's fields.
  App& app = *app_;
  const std::string label = config.label;
  auto& signals = record->signals;
  signals.push_back(connect<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
      view, "create", [](WebKitWebView*, WebKitNavigationAction*) -> GtkWidget* {
        return nullptr;  // new windows are refused in "decide-policy"; there is nothing to create
      }));
  signals.push_back(
      connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
          view, "decide-policy",
          [&app, label](WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type) -> gboolean {
            // Returning FALSE anywhere in this handler lets WebKit apply its default decision;
            // TRUE means the decision was made here.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION &&
                !app.allows_new_windows()) {
              webkit_policy_decision_ignore(decision);
              return TRUE;
            }
            // Every navigation, in any frame, is put to the App; an absent URI is passed as an
            // empty string.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
              // Asked for subframes too, and the engine does not say which frame it is.
              auto* action = webkit_navigation_policy_decision_get_navigation_action(
                  WEBKIT_NAVIGATION_POLICY_DECISION(decision));
              const char* uri =
                  webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
              if (!app.allows_navigation(label, uri ? uri : "")) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
              }
            }
            // Only the main frame's main resource is checked against allows_page; subresources and
            // subframe documents pass unchecked.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
              auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
              if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
                return FALSE;
              }
              const char* uri =
                  webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
              if (!app.allows_page(label, uri ? uri : "")) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
              }
            }
            return FALSE;
          }));
  // Commit and finish are reported as separate App events for the same load.
  signals.push_back(connect<void(WebKitWebView*, WebKitLoadEvent)>(
      view, "load-changed", [&app, label](WebKitWebView*, WebKitLoadEvent event) {
        if (event == WEBKIT_LOAD_COMMITTED) app.page_committed(label);
        if (event == WEBKIT_LOAD_FINISHED) app.page_loaded(label);
      }));
  // When the App gives no answer, WebKit shows its own dialog. The confirmed flag is set only for
  // Confirm and BeforeUnload. An Alert or Prompt is treated as handled with nothing more set.
  signals.push_back(connect<gboolean(WebKitWebView*, WebKitScriptDialog*)>(
      view, "script-dialog", [&app, label](WebKitWebView*, WebKitScriptDialog* dialog) -> gboolean {
        const auto kind = dialog_kind(webkit_script_dialog_get_dialog_type(dialog));
        if (!kind) return FALSE;
        const auto answer =
            app.script_dialog(label, {*kind, webkit_script_dialog_get_message(dialog)});
        if (!answer) return FALSE;
        if (*kind == ScriptDialog::Kind::Confirm || *kind == ScriptDialog::Kind::BeforeUnload) {
          webkit_script_dialog_confirm_set_confirmed(dialog, answer->confirmed);
        }
        return TRUE;
      }));
  // No choice from the App lets WebKit run its own chooser. An empty list cancels the request.
  // Otherwise the paths are passed as a null-terminated array, whose strings live in choice for
  // the duration of the call.
  signals.push_back(connect<gboolean(WebKitWebView*, WebKitFileChooserRequest*)>(
      view, "run-file-chooser",
      [&app, label](WebKitWebView*, WebKitFileChooserRequest* request) -> gboolean {
        const auto choice = app.file_chooser(label);
        if (!choice) return FALSE;
        if (choice->empty()) {
          webkit_file_chooser_request_cancel(request);
          return TRUE;
        }
        std::vector<const gchar*> files;
        for (const auto& file : *choice) files.push_back(file.c_str());
        files.push_back(nullptr);
        webkit_file_chooser_request_select_files(request, files.data());
        return TRUE;
      }));
  // Connected after the default handler, so the GDK surface exists when WM_NAME is written.
  signals.push_back(connect<void(GtkWidget*)>(
      widget, "realize", [](GtkWidget* window) { set_window_name_property(window); },
      G_CONNECT_AFTER));
  // The handler captures the backend, which must outlive the window.
  signals.push_back(connect<void(GtkWidget*)>(
      widget, "destroy", [this](GtkWidget* window) { window_destroyed(window); }));
  if (config.drag_drop_enabled) attach_drag_drop(app, *record);

  // The page starts loading before the window is shown.
  webkit_web_view_load_uri(view, setup.start_url.c_str());
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(widget));
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(widget));
  // windows_ takes ownership of the record together with its connected signals.
  windows_.push_back(std::move(record));
  if (config.visible) gtk_widget_show_all(widget);
  return {};
}

// Sizes and positions are converted to physical pixels with the widget's scale factor.
std::optional<WindowInfo> GtkBackend::window_info(std::string_view label) const {
  const WindowRecord* window = window_labeled(label);
  if (!window) return std::nullopt;
  GtkWidget* widget = window->window.get();
  GtkWindow* gtk_window = GTK_WINDOW(widget);
  const int scale = gtk_widget_get_scale_factor(widget);

  WindowInfo info;
  info.label = window->label;
  if (const char* title = gtk_window_get_title(gtk_window)) info.title = title;
  int width = 0, height = 0;
  gtk_window_get_size(gtk_window, &width, &height);
  info.inner_size = {physical_length(width, scale), physical_length(height, scale)};
  // Until the window has a GDK surface, the outer size equals the inner size, positions stay at
  // their defaults and state stays empty.
  info.outer_size = info.inner_size;
  GdkWindowState state{};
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
  // With an empty state, fullscreen, minimized and always-on-top all read false.
  info.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  info.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  info.maximized = gtk_window_is_maximized(gtk_window);
  info.focused = gtk_window_is_active(gtk_window);
  info.decorated = gtk_window_get_decorated(gtk_window);
  info.resizable = gtk_window_get_resizable(gtk_window);
  info.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
  info.closable = gtk_window_get_deletable(gtk_window);
  info.visible = gtk_widget_get_visible(widget);
  info.enabled = gtk_widget_get_sensitive(widget);
  // The theme is the desktop's, the same for every window.
  info.theme = desktop_theme();
  return info;
}

std::vector<MonitorInfo> GtkBackend::monitors() const {
  std::vector<MonitorInfo> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return result;
  // Null monitors are skipped, so the list can be shorter than the reported count.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      result.push_back(monitor_info(monitor));
    }
  }
  return result;
}

std::optional<MonitorInfo> GtkBackend::primary_monitor() const {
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

// Returns nullopt for an unknown label, no display, or a window not yet realized.
std::optional<MonitorInfo> GtkBackend::current_monitor(std::string_view window_label) const {
  const WindowRecord* window = window_labeled(window_label);
  GdkDisplay* display = gdk_display_get_default();
  if (!window || !display) return std::nullopt;
  GdkWindow* surface = gtk_widget_get_window(window->window.get());
  if (!surface) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, surface);
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

// The default seat's pointer position is scaled by the factor of the monitor under it, or by 1
// when no monitor is found there.
std::optional<PhysicalPosition> GtkBackend::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  return physical_position(x, y, monitor ? gdk_monitor_get_scale_factor(monitor) : 1);
}

// An unknown label is ignored.
void GtkBackend::set_maximized(std::string_view label, bool maximized) {
  const WindowRecord* window = window_labeled(label);
  if (!window) return;
  if (maximized) {
    gtk_window_maximize(GTK_WINDOW(window->window.get()));
  } else {
    gtk_window_unmaximize(GTK_WINDOW(window->window.get()));
  }
}

// Allocation coordinates are relative to the containing window, not the screen.
std::vector<WebviewInfo> GtkBackend::webviews() const {
  std::vector<WebviewInfo> result;
  for (const auto& window : windows_) {
    GtkWidget* view = GTK_WIDGET(window->web_view.get());
    GtkAllocation allocation{};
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

// Fire and forget: no callback is given, so the result and any script error are dropped. The
// length is passed explicitly. An unknown label does nothing.
void GtkBackend::evaluate_script(std::string_view webview_label, const std::string& script) {
  WebKitWebView* view = web_view(webview_label);
  if (!view) return;
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace hull::gtk
