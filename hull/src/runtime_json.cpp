/*
 * Builds the JSON a page sees for sizes, positions, monitors, themes and tray events. It also
 * holds the Runtime handlers that emit menu and tray events with that JSON. monitor_at() picks the
 * monitor that holds a point.
 */
#include "runtime_json.hpp"

namespace hull {

nlohmann::json to_json(const PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json to_json(const PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json to_json(const MonitorInfo& monitor) {
  // A monitor without a name gets JSON null, not an empty string.
  return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json()},
          {"position", to_json(monitor.position)},
          {"size", to_json(monitor.size)},
          {"workArea",
           {{"position", to_json(monitor.work_area_position)},
            {"size", to_json(monitor.work_area_size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

nlohmann::json to_json(const std::optional<MonitorInfo>& monitor) {
  return monitor ? to_json(*monitor) : nlohmann::json();
}

nlohmann::json to_json(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

nlohmann::json tray_event_payload(std::string_view tray_id, const TrayEvent& event) {
  // Indexed by the enum's value, so this order must match the values 0 to 5 of TrayEvent::Kind.
  static constexpr std::string_view kKinds[] = {"Click", "DoubleClick", "Enter",
                                                "Leave", "Move",        "Scroll"};
  nlohmann::json payload = {{"id", tray_id},
                            {"type", kKinds[static_cast<int>(event.kind)]},
                            {"position", {{"x", event.x}, {"y", event.y}}}};
  // Scroll events carry delta and direction and no button; every other kind carries a button.
  if (event.kind == TrayEvent::Kind::Scroll) {
    payload["delta"] = event.delta;
    payload["direction"] = event.direction;
  } else {
    payload["button"] = event.button;
  }
  return payload;
}

void Runtime::menu_item_activated(const std::shared_ptr<MenuNode>& item) {
  // A null or disabled item emits nothing and keeps its check state.
  if (!item || !item->enabled) return;
  if (item->kind == MenuKind::Check) {
    item->checked = !item->checked;
    // The same item may sit in other menus, which still show the old state.
    menus_changed();
  }
  emit(kMenuEvent, EventTarget{}, {{"id", item->id}});
}

void Runtime::tray_event(std::string_view tray_id, const TrayEvent& event) {
  emit(kTrayEvent, EventTarget{}, tray_event_payload(tray_id, event));
}

std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, double x,
                                      double y) {
  // Each monitor is a half-open rectangle and the first match wins: for a 1920-wide monitor at x
  // 0, the point x = 1920 is already off it.
  for (const auto& monitor : monitors) {
    const double left = monitor.position.x;
    const double top = monitor.position.y;
    if (x >= left && x < left + monitor.size.width && y >= top && y < top + monitor.size.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

}  // namespace hull
