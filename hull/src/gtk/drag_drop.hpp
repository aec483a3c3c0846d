#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hull::gtk {

class App;
struct Window;

// Takes file drags on the window's web view away from the engine.
void attach_drag_drop(App& app, Window& window);

enum class DragStage { Enter, Over, Drop, Leave };

// Tells the page of the web view `label` about a stage of a file drag ("hull://drag-enter",
// "-over", "-drop", "-leave"). Position in the web view, logical pixels.
void emit_drag_event(App& app, std::string_view label, DragStage stage,
                     const std::vector<std::string>& paths, double x, double y);

// The file list of a drag as the toolkit hands it over (a null-terminated list of URIs): the
// local files among them go to the page with the stage.
void receive_dropped_uris(App& app, std::string_view label, DragStage stage,
                          const char* const* uris, double x, double y);

}  // namespace hull::gtk
