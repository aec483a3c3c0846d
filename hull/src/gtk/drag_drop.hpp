#pragma once

namespace hull::gtk {

class App;
struct Window;

// Takes file drags on the window's web view away from the engine.
void attach_drag_drop(App& app, Window& window);

}  // namespace hull::gtk
