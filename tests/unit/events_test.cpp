// Page event listeners: targets as pages write them, which listeners hear which target, and the
// script that hands an event to a page's callback.
#include "hull/events.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using hull::EventListeners;
using hull::EventTarget;
using Kind = hull::EventTarget::Kind;
using nlohmann::json;

// A target is an object with "kind". AnyLabel, Window and Webview also need a string "label",
// which may be empty, while Any and App ignore any label. A bare string is an AnyLabel target. The
// kind is case-sensitive. Arrays and null get the general error.
TEST(EventTarget, FromJson) {
  const struct {
    json value;
    std::optional<EventTarget> expected;
    // error is compared only when expected is empty.
    const char* error;
  } cases[] = {
      {{{"kind", "Any"}}, EventTarget{Kind::Any, ""}, ""},
      {{{"kind", "App"}, {"label", "ignored"}}, EventTarget{Kind::App, ""}, ""},
      {{{"kind", "AnyLabel"}, {"label", "main"}}, EventTarget{Kind::AnyLabel, "main"}, ""},
      {{{"kind", "Window"}, {"label", "main"}}, EventTarget{Kind::Window, "main"}, ""},
      {{{"kind", "Webview"}, {"label", ""}}, EventTarget{Kind::Webview, ""}, ""},
      {"main", EventTarget{Kind::AnyLabel, "main"}, ""},
      {{{"kind", "Window"}}, std::nullopt, "the event target of kind Window needs a label"},
      {{{"kind", "Window"}, {"label", 5}},
       std::nullopt,
       "the event target of kind Window needs a label"},
      {{{"kind", "window"}, {"label", "main"}}, std::nullopt, "unknown event target kind window"},
      {{{"label", "main"}}, std::nullopt, "the event target has no kind"},
      {json::array({"main"}), std::nullopt, "an event target is an object with a kind, or a label"},
      {nullptr, std::nullopt, "an event target is an object with a kind, or a label"},
  };
  for (const auto& c : cases) {
    const auto target = EventTarget::from_json(c.value);
    if (c.expected) {
      ASSERT_TRUE(target.ok()) << c.value.dump() << ": " << target.error().message;
      EXPECT_EQ(target.value(), *c.expected) << c.value.dump();
    } else {
      ASSERT_FALSE(target.ok()) << c.value.dump();
      EXPECT_EQ(target.error().message, c.error) << c.value.dump();
    }
  }
}

// The table shows these rules. Any on either side always hears. App hears only App and Any. Window
// and Webview hear only the same kind with the same label. An AnyLabel target and a Window or
// Webview target with the same label hear each other.
TEST(EventTarget, WhoHearsWhat) {
  const EventTarget any{Kind::Any, ""};
  const EventTarget app{Kind::App, ""};
  const EventTarget label_main{Kind::AnyLabel, "main"};
  const EventTarget window_main{Kind::Window, "main"};
  const EventTarget webview_main{Kind::Webview, "main"};
  const EventTarget window_other{Kind::Window, "other"};
  const struct {
    // References are fine here because the targets above outlive the table.
    const EventTarget& listener;
    const EventTarget& emitted;
    bool hears;
  } cases[] = {
      {any, any, true},
      {any, window_other, true},
      {any, app, true},
      {window_main, any, true},
      {app, any, true},
      {app, app, true},
      {app, label_main, false},
      {label_main, app, false},
      {window_main, app, false},
      {window_main, window_main, true},
      {window_main, window_other, false},
      {window_main, label_main, true},
      {label_main, window_main, true},
      {label_main, webview_main, true},
      {label_main, window_other, false},
      {window_main, webview_main, false},
      {webview_main, window_main, false},
      {webview_main, webview_main, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hull::target_hears(c.listener, c.emitted), c.hears)
        << static_cast<int>(c.listener.kind) << ":" << c.listener.label << " hearing "
        << static_cast<int>(c.emitted.kind) << ":" << c.emitted.label;
  }
}

// Accepted names use ASCII letters, digits, '-', '/', ':' and '_'. Empty names, spaces, dots,
// non-ASCII letters, quotes, newlines and angle brackets are refused.
TEST(EventNames, Valid) {
  for (const char* name : {"a", "round-trip", "hull://drag-drop", "a_b:C/9"}) {
    EXPECT_TRUE(hull::valid_event_name(name)) << name;
  }
  for (const char* name : {"", "a b", "a.b", "ä", "a\"b", "a\nb", "<x>"}) {
    EXPECT_FALSE(hull::valid_event_name(name)) << name;
  }
}

// The handler and event id the script passes, and the message it carries.
struct Parsed {
  std::string handler;
  json message;
};

// The handler is the text after window["_ up to the next quote. The message is the JSON between
// the first "callback(" after it and the last "); })();". Taking the last closing text keeps a
// payload that contains those same characters inside the argument. If a marker is missing, the
// result is an empty Parsed.
Parsed parse_script(const std::string& script) {
  const std::string head = "const callback = window[\"_";
  const auto at = script.find(head);
  const auto end = script.find('"', at + head.size());
  const auto open = script.find("callback(", end);
  const auto close = script.rfind("); })();");
  if (at == std::string::npos || open == std::string::npos || close == std::string::npos) {
    return {};
  }
  const auto start = open + std::string("callback(").size();
  // json::parse throws on an argument that is not valid JSON, which fails the calling test.
  return {script.substr(at + head.size(), end - at - head.size()),
          json::parse(script.substr(start, close - start))};
}

TEST(EventListeners, DeliversToListenersThatHear) {
  EventListeners listeners;
  // listen takes the event name, the target it listens for, the web view label and the handler
  // number, and it returns a listener id.
  const auto first = listeners.listen("saved", {Kind::Any, ""}, "main", 11);
  const auto second = listeners.listen("saved", {Kind::Window, "main"}, "main", 12);
  const auto other_event = listeners.listen("closed", {Kind::Any, ""}, "main", 13);
  const auto elsewhere = listeners.listen("saved", {Kind::Window, "other"}, "other", 14);
  // Ids are non-zero and distinct.
  EXPECT_NE(first, 0u);
  EXPECT_EQ(std::set<std::uint32_t>({first, second, other_event, elsewhere}).size(), 4u);

  // The default target reaches all three "saved" listeners, including the one for window "other";
  // "closed" is left out. Here the deliveries come in the order the listeners were added.
  const auto to_all = listeners.deliveries("saved", {}, json{{"n", 1}});
  ASSERT_EQ(to_all.size(), 3u);
  EXPECT_EQ(to_all[0].webview_label, "main");
  EXPECT_EQ(to_all[2].webview_label, "other");
  const auto parsed = parse_script(to_all[1].script);
  EXPECT_EQ(parsed.handler, "12");
  // The callback receives the event name, the listener's id and the payload.
  EXPECT_EQ(parsed.message, (json{{"event", "saved"}, {"id", second}, {"payload", {{"n", 1}}}}));

  // Emitting to window "main" reaches the Any listener (11) and the one for window "main" (12),
  // but not the one for window "other" (14).
  const auto to_main = listeners.deliveries("saved", {Kind::Window, "main"}, nullptr);
  ASSERT_EQ(to_main.size(), 2u);
  EXPECT_EQ(parse_script(to_main[0].script).handler, "11");
  EXPECT_EQ(parse_script(to_main[1].script).handler, "12");
  EXPECT_TRUE(listeners.deliveries("unknown", {}, nullptr).empty());
}

TEST(EventListeners, UnlistenAndForget) {
  EventListeners listeners;
  const auto id = listeners.listen("saved", {}, "main", 1);
  listeners.listen("saved", {}, "other", 2);
  // unlisten needs both the event name and the id to match.
  EXPECT_FALSE(listeners.unlisten("closed", id)) << "the event must match the id";
  EXPECT_FALSE(listeners.unlisten("saved", id + 100));
  EXPECT_TRUE(listeners.unlisten("saved", id));
  EXPECT_FALSE(listeners.unlisten("saved", id)) << "already gone";
  EXPECT_EQ(listeners.deliveries("saved", {}, nullptr).size(), 1u);
  // forget_webview drops the listeners registered by that web view, here the last one left. size()
  // counts listeners across all events.
  listeners.forget_webview("other");
  EXPECT_EQ(listeners.size(), 0u);
}

TEST(EventListeners, ScriptKeepsPayloadInsideItsArgument) {
  // Whatever the payload holds, the script stays ASCII and the argument reads back unchanged.
  const json payload = {{"text", "Žofia \"</script>\" \u2028\u2029 ); })(); alert(1) //"},
                        {"list", {1, 2.5, nullptr, true}}};
  const std::string script = hull::event_callback_script(7, "saved", 3, payload);
  // Every byte below 0x80 means all non-ASCII text, the line separators included, arrived escaped.
  for (unsigned char c : script) ASSERT_LT(c, 0x80) << script;
  const auto parsed = parse_script(script);
  EXPECT_EQ(parsed.handler, "7");
  EXPECT_EQ(parsed.message, (json{{"event", "saved"}, {"id", 3}, {"payload", payload}}));
}

}  // namespace
