// The "app" plug-in (facts about the application, its own event listeners) and the "event"
// plug-in (the pages' listeners, and events sent from one page to the listeners of all).

#include "builtin.hpp"
#include "hull/runtime.hpp"

namespace hull::builtin {
namespace {

using nlohmann::json;

// Reads the required "event" string. A name with any character outside letters, digits, "-", "/",
// ":" and "_" is refused, so "my event" fails on its space. The name is quoted as JSON in the
// message, so odd characters show escaped.
Result<std::string> event_name(const PluginArgs& args) {
  auto event = args.string("event");
  if (!event) return event.error();
  if (!valid_event_name(event.value())) {
    return args.error("event", "invalid event name " + nlohmann::json(event.value()).dump() +
                                   ": only letters, digits, \"-\", \"/\", \":\" and \"_\" may "
                                   "appear in it");
  }
  return event;
}

// A missing "target" fails only when `required`; otherwise it becomes a default EventTarget{}. A
// target that from_json cannot read is reported under the "target" argument with that parse
// error's message.
Result<EventTarget> event_target(const PluginArgs& args, bool required) {
  const nlohmann::json* value = args.find("target");
  if (!value) {
    if (required) return args.missing("target");
    return EventTarget{};
  }
  auto target = EventTarget::from_json(*value);
  if (!target) return args.error("target", target.error().message);
  return target;
}

}  // namespace

std::unique_ptr<Plugin> make_app_plugin() {
  HandlerTable table;
  table.emplace("version", [](PluginCall& call, const PluginArgs&) -> Answer {
    return json(call.runtime.app_facts().version);
  });
  table.emplace("name", [](PluginCall& call, const PluginArgs&) -> Answer {
    return json(call.runtime.app_facts().name);
  });
  table.emplace("identifier", [](PluginCall& call, const PluginArgs&) -> Answer {
    return json(call.runtime.app_facts().identifier);
  });
  table.emplace("hull_version",
                [](PluginCall&, const PluginArgs&) -> Answer { return json(kHullVersion); });
  table.emplace("bundle_type", [](PluginCall& call, const PluginArgs&) -> Answer {
    const auto kind = call.runtime.app_facts().bundle_type;
    return kind ? json(*kind) : json();
  });
  // Stores an application listener under the App target, tied to the calling web view, and answers
  // null.
  table.emplace("register_listener", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto event = event_name(args);
    if (!event) return event.error();
    auto handler = args.id("handler");
    if (!handler) return handler.error();
    // Kept with the page's other listeners, so they go together when the page goes; a second
    // registration of the same callback by the same page adds nothing.
    auto& listeners = call.runtime.listeners();
    const EventTarget app{EventTarget::Kind::App, {}};
    if (!listeners.find(event.value(), app, call.webview_label, handler.value())) {
      listeners.listen(event.value(), app, std::string(call.webview_label), handler.value());
    }
    return json();
  });
  // The lookup covers the event, the App target, the calling page and the handler, so a page can
  // remove only its own registration. Unlike "unlisten", a listener that is not there is an error.
  table.emplace("remove_listener", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto event = event_name(args);
    if (!event) return event.error();
    auto handler = args.id("handler");
    if (!handler) return handler.error();
    auto& listeners = call.runtime.listeners();
    const auto id = listeners.find(event.value(), EventTarget{EventTarget::Kind::App, {}},
                                   call.webview_label, handler.value());
    if (!id) {
      return Error{"no listener for the application event " + event.value() + " has the handler " +
                   std::to_string(handler.value())};
    }
    listeners.unlisten(event.value(), *id);
    return json();
  });
  return std::make_unique<TablePlugin>("app", std::move(table));
}

std::unique_ptr<Plugin> make_event_plugin() {
  HandlerTable table;
  // Arguments are checked in order (event, target, handler), and the first one that fails is the
  // error returned. The page receives the id that listen() returns and later passes it as
  // "eventId" to "unlisten". Nothing here checks for duplicates, so each call adds another
  // listener.
  table.emplace("listen", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto event = event_name(args);
    if (!event) return event.error();
    auto target = event_target(args, false);
    if (!target) return target.error();
    auto handler = args.id("handler");
    if (!handler) return handler.error();
    return json(call.runtime.listeners().listen(std::move(event).value(), std::move(target).value(),
                                                std::string(call.webview_label), handler.value()));
  });
  table.emplace("unlisten", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto event = event_name(args);
    if (!event) return event.error();
    auto id = args.id("eventId");
    if (!id) return id.error();
    // A listener that is already gone is no failure: the page wanted it gone.
    call.runtime.listeners().unlisten(event.value(), id.value());
    return json();
  });
  table.emplace("emit", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto event = event_name(args);
    if (!event) return event.error();
    auto payload = args.value("payload");
    if (!payload) return payload.error();
    // Uses the default EventTarget{}, the same value "listen" uses when no target is given.
    call.runtime.emit(event.value(), EventTarget{}, payload.value());
    return json();
  });
  table.emplace("emit_to", [](PluginCall& call, const PluginArgs& args) -> Answer {
    // The target is read first, so a call that lacks both a target and a valid event name reports
    // the missing target.
    auto target = event_target(args, true);
    if (!target) return target.error();
    auto event = event_name(args);
    if (!event) return event.error();
    auto payload = args.value("payload");
    if (!payload) return payload.error();
    call.runtime.emit(event.value(), target.value(), payload.value());
    return json();
  });
  return std::make_unique<TablePlugin>("event", std::move(table));
}

}  // namespace hull::builtin
