// Files dragged onto a window are the shell's, not the engine's: left to the engine, a dropped
// file replaces the page (and the whole unsaved invoice with it). The page hears the drag as the
// events "hull://drag-enter", "hull://drag-over", "hull://drag-drop" and "hull://drag-leave".

#include "drag_drop.hpp"

#include <deque>
#include <string>
#include <vector>

#include "app.hpp"

namespace hull::gtk {
namespace {

constexpr const char* kStateKey = "hull-drag-state";

enum class DragStage { Enter, Over, Drop, Leave };

// Position in the web view, logical pixels.
void emit_drag_event(App& app, std::string_view label, DragStage stage,
                     const std::vector<std::string>& paths, double x, double y) {
  static constexpr std::string_view kEvents[] = {"hull://drag-enter", "hull://drag-over",
                                                 "hull://drag-drop", "hull://drag-leave"};
  nlohmann::json payload = {{"position", {{"x", x}, {"y", y}}}};
  if (stage == DragStage::Enter || stage == DragStage::Drop) payload["paths"] = paths;
  app.emit(kEvents[static_cast<int>(stage)],
           EventTarget{EventTarget::Kind::Webview, std::string(label)}, payload);
}

// The local files among the URIs the toolkit hands over go to the page with the stage.
void receive_dropped_uris(App& app, std::string_view label, DragStage stage,
                          const char* const* uris, double x, double y) {
  std::vector<std::string> paths;
  for (const char* const* uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  emit_drag_event(app, label, stage, paths, x, y);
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
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
    const bool uri_list = g_strcmp0(name, "text/uri-list") == 0;
    g_free(name);
    if (uri_list) return true;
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
      emit_drag_event(*state.app, state.label, DragStage::Over, {}, x, y);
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
        guarded([&] { emit_drag_event(*state->app, state->label, DragStage::Leave, {}, 0, 0); });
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
    gchar** uris = gtk_selection_data_get_uris(selection);
    if (stage == DragStage::Drop) {
      gtk_drag_finish(context, TRUE, FALSE, time);
      state.inside = false;
    }
    receive_dropped_uris(*state.app, state.label, stage, uris, x, y);
    g_strfreev(uris);
  });
}

}  // namespace

void attach_drag_drop(App& app, Window& window) {
  auto* state = new DragState{.app = &app, .label = window.label};
  GtkWidget* view = GTK_WIDGET(window.web_view);
  g_object_set_data_full(G_OBJECT(view), kStateKey, state,
                         [](gpointer p) { delete static_cast<DragState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
}

}  // namespace hull::gtk
