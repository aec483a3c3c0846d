#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hull::gtk {

class App;
struct Window;

// Takes file drags on the window's web view away from the engine.
void attach_drag_drop(App& app, Window& window);

// Tells the window's page about a stage of a file drag. Position in the web view, logical pixels.
void emit_drag_event(App& app, const Window& window, std::string_view event,
                     const std::vector<std::string>& paths, double x, double y);

}  // namespace hull::gtk
