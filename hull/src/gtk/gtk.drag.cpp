// File drags on a web view: the toolkit's drag protocol (enter, motion, leave, drop, and the
// file list that must be asked for) turned into the App's drag stages.

#include <deque>
#include <string>
#include <vector>

#include "app.hpp"
#include "gtk.backend.hpp"

namespace hull::gtk {
namespace {

constexpr const char* kStateKey = "hull-drag-state";

// The local files among the URIs the toolkit hands over go to the page with the stage.
void receive_dropped_uris(App& app, std::string_view label, DragStage stage,
                          const char* const* uris, double x, double y) {
  std::vector<std::string> paths;
  for (const char* const* uri = uris; uri && *uri; ++uri) {
    const GCharHandle path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  app.drag(label, stage, paths, x, y);
}

struct DragState {
  App* app;
  std::string label;  // by value: the window may be gone before a queued callback runs
  bool inside = false;
  bool dropping = false;
  std::deque<DragStage> wanted{};  // stages whose file lists were asked for, in asking order
};

bool carries_files(GtkWidget* widget, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == widget) return false;  // a drag within the page
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    const GCharHandle name(gdk_atom_name(GDK_POINTER_TO_ATOM(target->data)));
    if (g_strcmp0(name.get(), "text/uri-list") == 0) return true;
  }
  return false;
}

void request_paths(GtkWidget* widget, GdkDragContext* context, guint time, DragState& state,
                   DragStage stage) {
  state.wanted.push_back(stage);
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
      request_paths(widget, context, time, state, DragStage::Enter);
    } else {
      state.app->drag(state.label, DragStage::Over, {}, x, y);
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
        guarded([&] { state->app->drag(state->label, DragStage::Leave, {}, 0, 0); });
      },
      g_object_ref(widget));
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer data) {
  return guarded([&]() -> gboolean {
    auto& state = *static_cast<DragState*>(data);
    if (!carries_files(widget, context)) return FALSE;
    state.dropping = true;
    request_paths(widget, context, time, state, DragStage::Drop);
    return TRUE;
  });
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  guarded([&] {
    auto& state = *static_cast<DragState*>(data);
    if (state.wanted.empty()) return;  // not ours: a drag inside the page
    const DragStage stage = state.wanted.front();
    state.wanted.pop_front();
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const CHandle<gchar*, g_strfreev> uris(gtk_selection_data_get_uris(selection));
    if (stage == DragStage::Drop) {
      gtk_drag_finish(context, TRUE, FALSE, time);
      state.inside = false;
    }
    receive_dropped_uris(*state.app, state.label, stage, uris.get(), x, y);
  });
}

}  // namespace

void attach_drag_drop(App& app, const WindowRecord& window) {
  auto* state = new DragState{.app = &app, .label = window.label};
  GtkWidget* view = GTK_WIDGET(window.web_view.get());
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         [](gpointer p) { delete static_cast<DragState*>(p); });
  // The state is the view's own data, and its handlers go before it when the view does.
  connect_for_life<gboolean(GtkWidget*, GdkDragContext*, gint, gint, guint)>(
      view, "drag-motion", [state](GtkWidget* w, GdkDragContext* c, gint x, gint y, guint t) {
        return on_drag_motion(w, c, x, y, t, state);
      });
  connect_for_life<void(GtkWidget*, GdkDragContext*, guint)>(
      view, "drag-leave",
      [state](GtkWidget* w, GdkDragContext* c, guint t) { on_drag_leave(w, c, t, state); });
  connect_for_life<gboolean(GtkWidget*, GdkDragContext*, gint, gint, guint)>(
      view, "drag-drop", [state](GtkWidget* w, GdkDragContext* c, gint x, gint y, guint t) {
        return on_drag_drop(w, c, x, y, t, state);
      });
  connect_for_life<void(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint)>(
      view, "drag-data-received",
      [state](GtkWidget* w, GdkDragContext* c, gint x, gint y, GtkSelectionData* s, guint info,
              guint t) { on_drag_data_received(w, c, x, y, s, info, t, state); });
}

}  // namespace hull::gtk
