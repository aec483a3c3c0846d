/*
 * Maps a drag stage to the event name the page listens for, and builds that event's payload.
 */
#include "drag_drop.hpp"

namespace hull {

std::string_view drag_event_name(DragStage stage) {
  static constexpr std::string_view kEvents[] = {"hull://drag-enter", "hull://drag-over",
                                                 "hull://drag-drop", "hull://drag-leave"};
  // Indexes by the enum's value, so the array must stay in the order Enter, Over, Drop, Leave.
  return kEvents[static_cast<int>(stage)];
}

nlohmann::json drag_event_payload(DragStage stage, const std::vector<std::string>& paths, double x,
                                  double y) {
  nlohmann::json payload = {{"position", {{"x", x}, {"y", y}}}};
  // Over and leave carry only the position; the dropped paths are sent on enter and drop.
  if (stage == DragStage::Enter || stage == DragStage::Drop) payload["paths"] = paths;
  return payload;
}

}  // namespace hull
