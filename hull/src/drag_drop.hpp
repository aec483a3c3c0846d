#pragma once
// Files dragged onto a window are the shell's, not the engine's: left to the engine, a dropped
// file replaces the page (and the whole unsaved invoice with it). The page hears the drag as the
// events "hull://drag-enter", "hull://drag-over", "hull://drag-drop" and "hull://drag-leave".

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

enum class DragStage { Enter, Over, Drop, Leave };

std::string_view drag_event_name(DragStage stage);

// {"position": {x, y}} in the web view's logical pixels, with "paths" on enter and drop.
nlohmann::json drag_event_payload(DragStage stage, const std::vector<std::string>& paths, double x,
                                  double y);

}  // namespace hull
