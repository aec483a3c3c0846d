#pragma once
// How the runtime's records look to a page: sizes {width, height}, positions {x, y}, monitors
// {name, position, size, workArea: {position, size}, scaleFactor}, themes "light" / "dark".

#include <nlohmann/json.hpp>

#include "hull/runtime.hpp"

namespace hull {

nlohmann::json to_json(const PhysicalSize& size);
nlohmann::json to_json(const PhysicalPosition& position);
nlohmann::json to_json(const MonitorInfo& monitor);
nlohmann::json to_json(const std::optional<MonitorInfo>& monitor);  // null when there is none
nlohmann::json to_json(Theme theme);
// {id, type: "Click"|"DoubleClick"|"Enter"|"Leave"|"Move"|"Scroll", button, position: {x, y}}
// (+ delta and direction for "Scroll"): what the page hears as a tray event.
nlohmann::json tray_event_payload(std::string_view tray_id, const TrayEvent& event);

}  // namespace hull
