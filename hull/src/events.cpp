/*
 * Routes events to the listeners that pages registered. EventTarget::from_json parses whom an
 * event is for, or whom a listener wants to hear, and target_hears decides whether the two match.
 * EventListeners keeps registrations under numeric ids, each tagged with the web view that made
 * it. deliveries turns every matching listener into a script for its web view that calls the
 * page's handler, and forget_webview drops a web view's listeners once its page is gone.
 */
#include "hull/events.hpp"

#include <algorithm>
#include <iterator>

namespace hull {
namespace {

struct KindName {
  EventTarget::Kind kind;
  std::string_view name;
  bool labelled;
};

// The name is the kind as written in JSON, matched case-sensitively; `labelled` says whether that
// kind requires a "label".
constexpr KindName kKinds[] = {
    {EventTarget::Kind::Any, "Any", false},        {EventTarget::Kind::AnyLabel, "AnyLabel", true},
    {EventTarget::Kind::App, "App", false},        {EventTarget::Kind::Window, "Window", true},
    {EventTarget::Kind::Webview, "Webview", true},
};

}  // namespace

Result<EventTarget> EventTarget::from_json(const nlohmann::json& value) {
  // A bare string is shorthand for {"kind": "AnyLabel", "label": <string>}.
  if (value.is_string()) return EventTarget{Kind::AnyLabel, value.get<std::string>()};
  if (!value.is_object()) return Error{"an event target is an object with a kind, or a label"};
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return Error{"the event target has no kind"};
  const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) {
    return k.name == kind->get_ref<const std::string&>();
  });
  if (found == std::end(kKinds)) {
    return Error{"unknown event target kind " + kind->get<std::string>()};
  }
  // A kind without a label ignores any "label" field and keeps an empty label.
  EventTarget target{found->kind, {}};
  if (found->labelled) {
    const auto label = value.find("label");
    if (label == value.end() || !label->is_string()) {
      return Error{"the event target of kind " + std::string(found->name) + " needs a label"};
    }
    target.label = label->get<std::string>();
  }
  return target;
}

bool target_hears(const EventTarget& listener, const EventTarget& emitted) {
  using Kind = EventTarget::Kind;
  // Any on either side matches everything, App included; for example, a Window "main" listener
  // hears an event emitted to Any.
  if (emitted.kind == Kind::Any || listener.kind == Kind::Any) return true;
  // App matches only App, whatever the labels.
  if (emitted.kind == Kind::App || listener.kind == Kind::App) {
    return emitted.kind == listener.kind;
  }
  // From here both sides are labelled kinds. For example, an AnyLabel "main" listener hears a
  // Webview "main" event, but a Window "main" listener does not.
  if (listener.label != emitted.label) return false;
  // A label alone names whatever carries it; a window and a web view of the same label are
  // still two different things.
  return emitted.kind == Kind::AnyLabel || listener.kind == Kind::AnyLabel ||
         emitted.kind == listener.kind;
}

bool valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::uint32_t EventListeners::listen(std::string event, EventTarget target,
                                     std::string webview_label, std::uint32_t handler) {
  // Each call takes a new id, even when an identical registration exists; find is how callers
  // detect such a duplicate.
  const std::uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;  // ids are never 0, even after wrapping
  listeners_[id] = Listener{std::move(event), std::move(target), std::move(webview_label), handler};
  return id;
}

bool EventListeners::unlisten(std::string_view event, std::uint32_t id) {
  const auto found = listeners_.find(id);
  // The event name must match too, so an id alone cannot remove a listener registered for another
  // event.
  if (found == listeners_.end() || found->second.event != event) return false;
  listeners_.erase(found);
  return true;
}

void EventListeners::forget_webview(std::string_view webview_label) {
  // Removes every listener the given web view registered, whatever its event or target.
  std::erase_if(listeners_,
                [&](const auto& entry) { return entry.second.webview_label == webview_label; });
}

std::optional<std::uint32_t> EventListeners::find(std::string_view event, const EventTarget& target,
                                                  std::string_view webview_label,
                                                  std::uint32_t handler) const {
  // A linear search for an exact duplicate: same event, target, registering web view and handler.
  for (const auto& [id, listener] : listeners_) {
    if (listener.event == event && listener.target == target &&
        listener.webview_label == webview_label && listener.handler == handler) {
      return id;
    }
  }
  return std::nullopt;
}

std::vector<EventDelivery> EventListeners::deliveries(std::string_view event,
                                                      const EventTarget& target,
                                                      const nlohmann::json& payload) const {
  std::vector<EventDelivery> result;
  for (const auto& [id, listener] : listeners_) {
    // Only listeners of the same event whose target hears the emitted target get a script,
    // addressed to the web view that registered them.
    if (listener.event != event || !target_hears(listener.target, target)) continue;
    result.push_back(
        {listener.webview_label, event_callback_script(listener.handler, event, id, payload)});
  }
  return result;
}

std::string event_callback_script(std::uint32_t handler, std::string_view event, std::uint32_t id,
                                  const nlohmann::json& payload) {
  const nlohmann::json message = {{"event", event}, {"id", id}, {"payload", payload}};
  // ASCII only, so that no character of the payload can end the script's string literals.
  const std::string argument =
      message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // The script looks up the page's handler as the global "_" followed by the handler number, and
  // does nothing when the page has no such function.
  return "(() => { const callback = window[\"_" + std::to_string(handler) +
         "\"]; if (typeof callback === \"function\") callback(" + argument + "); })();";
}

}  // namespace hull
