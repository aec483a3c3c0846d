#pragma once
// Events for the pages: who listens where, and which listeners hear an event sent to a target.
// A page registers a callback with the bridge (window["_" + id]) and tells the shell the event
// name and the target it cares about; the shell later calls that callback with
// {event, id, payload}.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hull/result.hpp"

namespace hull {

struct EventTarget {
  // Any: everyone. AnyLabel: every window or web view with that label. App: the application's
  // own listeners. Window / Webview: that one window or web view.
  enum class Kind { Any, AnyLabel, App, Window, Webview };
  Kind kind = Kind::Any;
  std::string label;  // empty for Any and App

  // {"kind": "Any"|"App"} or {"kind": "AnyLabel"|"Window"|"Webview", "label": "..."}; a bare
  // string is AnyLabel with that label. The error says what is wrong with the value.
  static Result<EventTarget> from_json(const nlohmann::json& value);

  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// Whether a listener registered for `listener` hears an event sent to `emitted`.
bool target_hears(const EventTarget& listener, const EventTarget& emitted);

// Event names: non-empty, ASCII letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);

// A script to run in one web view's page.
struct EventDelivery {
  std::string webview_label;
  std::string script;
};

class EventListeners {
 public:
  // Registers a page callback; the id it returns names the listener in unlisten() and is
  // passed to the callback with every event.
  std::uint32_t listen(std::string event, EventTarget target, std::string webview_label,
                       std::uint32_t handler);
  // False when no listener of that event has that id.
  bool unlisten(std::string_view event, std::uint32_t id);
  // Drops every listener of a web view whose page went away.
  void forget_webview(std::string_view webview_label);
  // The id of the listener that web view's page registered for that event, target and callback.
  std::optional<std::uint32_t> find(std::string_view event, const EventTarget& target,
                                    std::string_view webview_label, std::uint32_t handler) const;

  // One script per listener that hears the event, in the order the listeners were registered.
  std::vector<EventDelivery> deliveries(std::string_view event, const EventTarget& target,
                                        const nlohmann::json& payload) const;

  std::size_t size() const { return listeners_.size(); }

 private:
  struct Listener {
    std::string event;
    EventTarget target;
    std::string webview_label;
    std::uint32_t handler = 0;
  };
  std::map<std::uint32_t, Listener> listeners_;
  std::uint32_t next_id_ = 1;
};

// The page-side call that hands an event to callback `handler`; does nothing when the page has
// already dropped that callback.
std::string event_callback_script(std::uint32_t handler, std::string_view event, std::uint32_t id,
                                  const nlohmann::json& payload);

}  // namespace hull
