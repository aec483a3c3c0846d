// Files dragged onto a window are the shell's, not the engine's: left to the engine, a dropped
// file replaces the page (and the whole unsaved invoice with it). The page hears the drag as the
// events "hull://drag-enter", "hull://drag-over", "hull://drag-drop" and "hull://drag-leave".

#include "drag_drop.hpp"

#include <string>
#include <vector>

#include "app.hpp"

namespace hull::gtk {
namespace {

constexpr const char* kStateKey = "hull-drag-state";

enum class Wanted { Nothing, Enter, Drop };

struct DragState {
  App* app;
  Window* window;
  bool inside = false;
  bool dropping = false;
  Wanted wanted = Wanted::Nothing;
};

bool carries_files(GtkWidget* widget, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == widget) return false;  // a drag within the page
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
    const bool uri_list = g_strcmp0(name, "text/uri-list") == 0;
    g_free(name);
    if (uri_list) return true;
  }
  return false;
}

void request_paths(GtkWidget* widget, GdkDragContext* context, guint time, DragState& state,
                   Wanted wanted) {
  state.wanted = wanted;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
  return guarded([&]() -> gboolean {
    auto& state = *static_cast<DragState*>(data);
    if (!carries_files(widget, context)) return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    if (!state.inside) {
      state.inside = true;
      state.dropping = false;
      request_paths(widget, context, time, state, Wanted::Enter);
    } else {
      emit_drag_event(*state.app, *state.window, "hull://drag-over", {}, x, y);
    }
    return TRUE;
  });
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto& state = *static_cast<DragState*>(data);
  if (!state.inside) return;
  state.inside = false;
  // The toolkit says "leave" right before a drop as well; only a drag that ends without one
  // has really left. The view is held so its state outlives the wait.
  g_idle_add_once(
      [](gpointer data) {
        GObjectPtr<GObject> view = GObjectPtr<GObject>::adopt(static_cast<GObject*>(data));
        auto* state = static_cast<DragState*>(g_object_get_data(view.get(), kStateKey));
        if (!state || state->dropping || state->inside) return;
        guarded(
            [&] { emit_drag_event(*state->app, *state->window, "hull://drag-leave", {}, 0, 0); });
      },
      g_object_ref(widget));
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer data) {
  return guarded([&]() -> gboolean {
    auto& state = *static_cast<DragState*>(data);
    if (!carries_files(widget, context)) return FALSE;
    state.dropping = true;
    request_paths(widget, context, time, state, Wanted::Drop);
    return TRUE;
  });
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  guarded([&] {
    auto& state = *static_cast<DragState*>(data);
    if (state.wanted == Wanted::Nothing) return;
    const Wanted wanted = std::exchange(state.wanted, Wanted::Nothing);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
      for (gchar** uri = uris; *uri; ++uri) {
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
          paths.emplace_back(path);
          g_free(path);
        }
      }
      g_strfreev(uris);
    }
    if (wanted == Wanted::Enter) {
      emit_drag_event(*state.app, *state.window, "hull://drag-enter", paths, x, y);
      return;
    }
    gtk_drag_finish(context, TRUE, FALSE, time);
    state.inside = false;
    emit_drag_event(*state.app, *state.window, "hull://drag-drop", paths, x, y);
  });
}

}  // namespace

void emit_drag_event(App& app, const Window& window, std::string_view event,
                     const std::vector<std::string>& paths, double x, double y) {
  nlohmann::json payload = {{"position", {{"x", x}, {"y", y}}}};
  if (event == "hull://drag-enter" || event == "hull://drag-drop") payload["paths"] = paths;
  app.emit(event, EventTarget{EventTarget::Kind::Webview, window.label}, payload);
}

void attach_drag_drop(App& app, Window& window) {
  auto* state = new DragState{&app, &window};
  GtkWidget* view = GTK_WIDGET(window.web_view);
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         [](gpointer p) { delete static_cast<DragState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
}

}  // namespace hull::gtk
