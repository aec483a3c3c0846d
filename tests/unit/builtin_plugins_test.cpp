// The shell's built-in plug-ins against a runtime without a desktop: every command the
// permission set allows is answered, arguments select the window, and the answers have the
// shapes pages read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "builtin.hpp"
#include "fake_runtime.hpp"
#include "permissions.hpp"

namespace {

using nlohmann::json;
using testing_support::call_plugin;
using testing_support::CallOutcome;
using testing_support::FakeRuntime;

// Each test gets a fresh fixture: the built-in plug-ins, keyed by the name each reports, and a
// FakeRuntime with two windows and two monitors. Maximised flags, recorded scripts and listeners
// therefore never carry over from one test to the next.
class BuiltinPlugins : public testing::Test {
 protected:
  BuiltinPlugins() {
    for (auto& plugin : hull::builtin::make_all()) {
      const std::string name(plugin->name());
      // The map owns every plug-in. If two plug-ins reported the same name, the later one would
      // replace the earlier and only one would be reachable by call().
      plugins_[name] = std::move(plugin);
    }
    hull::WindowInfo main;
    main.label = "main";
    main.title = "Tallvik";
    main.inner_size = {800, 600};
    main.inner_position = {10, 20};
    main.theme = hull::Theme::Dark;
    // Copying main keeps its size 800x600, position (10,20) and dark theme, so only label and
    // title tell the two windows apart. Label tests must compare titles or runtime flags to see
    // which window answered.
    hull::WindowInfo second = main;
    second.label = "second";
    second.title = "Second";
    runtime_.windows = {main, second};
    hull::MonitorInfo left;
    left.name = "left";
    left.size = {1920, 1080};
    // right copies left's 1920x1080 size and moves to x 1920, so the monitors sit side by side:
    // left covers x 0 to 1919 and right covers 1920 to 3839. The monitor_from_point cases depend
    // on these bounds.
    hull::MonitorInfo right = left;
    right.name = "right";
    right.position = {1920, 0};
    runtime_.monitor_list = {left, right};
  }

  // Sends one command to the named plug-in as if from window `window`, which is "main" unless
  // given. plugins_.at throws std::out_of_range for a name no plug-in reported, so a misspelt
  // plug-in name fails the test instead of passing quietly.
  CallOutcome call(std::string_view plugin, std::string_view command, json args = json::object(),
                   std::string_view window = "main") {
    return call_plugin(*plugins_.at(std::string(plugin)), runtime_, command, std::move(args), {},
                       window);
  }

  std::map<std::string, std::unique_ptr<hull::Plugin>> plugins_;
  FakeRuntime runtime_;
};

// Every key the resolved permission set allows must split into plug-in and command and belong to a
// fixture plug-in. Called with empty arguments from "main", it must be handled and produce a
// reply. An error reply also passes, since only handled and reply are checked.
TEST_F(BuiltinPlugins, AnswerEveryAllowedCommand) {
  // The permission set and the plug-ins are written apart; this keeps them in step.
  const auto permissions = tallvik::resolve_permissions(tallvik::build_manifests());
  int checked = 0;
  for (const auto& [key, grants] : permissions.allowed_commands) {
    const auto name = hull::split_plugin_command(key);
    ASSERT_TRUE(name) << key;
    // Commands of the opener plug-in are left out of both the check and the count.
    if (name->plugin == "opener") continue;
    ASSERT_TRUE(plugins_.contains(std::string(name->plugin))) << key;
    const auto outcome = call(name->plugin, name->command);
    EXPECT_TRUE(outcome.handled) << key;
    EXPECT_TRUE(outcome.reply) << key << " was not answered";
    ++checked;
  }
  // 88 is the number of allowed commands outside opener. Adding or removing a permission changes
  // it, so this number has to move together with the permission set.
  EXPECT_EQ(checked, 88);
}

// A plug-in asked for a command it does not implement, including an empty command name, must
// neither handle it nor reply. This holds even when the name belongs to another plug-in's
// vocabulary, such as window close or webview print.
TEST_F(BuiltinPlugins, CommandsTheyDoNotHaveAreNotTheirs) {
  for (const auto& [plugin, command] :
       std::vector<std::pair<const char*, const char*>>{{"window", "set_title"},
                                                        {"window", "close"},
                                                        {"menu", "bogus"},
                                                        {"app", "app_hide"},
                                                        {"webview", "print"},
                                                        {"path", ""}}) {
    const auto outcome = call(plugin, command);
    EXPECT_FALSE(outcome.handled) << plugin << "|" << command;
    EXPECT_FALSE(outcome.reply) << plugin << "|" << command;
  }
}

TEST_F(BuiltinPlugins, WindowQueries) {
  const struct {
    const char* command;
    json args;
    std::string_view caller;
    bool ok;
    json expected;
  } cases[] = {
      {"title", json::object(), "main", true, "Tallvik"},
      {"title", json::object(), "second", true, "Second"},  // the caller's own window
      {"title", {{"label", nullptr}}, "second", true, "Second"},
      {"title", {{"label", "second"}}, "main", true, "Second"},
      {"title", {{"label", "third"}}, "main", false, "there is no window with the label third"},
      {"title",
       {{"label", 3}},
       "main",
       false,
       "invalid args `label` for command `title`: invalid type: integer `3`, expected a string"},
      {"inner_size", json::object(), "main", true, {{"width", 800}, {"height", 600}}},
      {"inner_position", json::object(), "main", true, {{"x", 10}, {"y", 20}}},
      {"theme", json::object(), "main", true, "dark"},
      {"is_resizable", json::object(), "main", true, true},
      {"is_fullscreen", json::object(), "main", true, false},
      {"get_all_windows", json::object(), "main", true, {"main", "second"}},
      {"monitor_from_point",
       {{"x", 2000}, {"y", 5}},
       "main",
       true,
       {{"name", "right"},
        {"position", {{"x", 1920}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"workArea", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 0}, {"height", 0}}}}},
        {"scaleFactor", 1.0}}},
      {"monitor_from_point", {{"x", 3840}, {"y", 5}}, "main", true, nullptr},  // right edge is out
      {"monitor_from_point", {{"x", -1}, {"y", 5}}, "main", true, nullptr},
      {"monitor_from_point",
       {{"x", "1"}, {"y", 5}},
       "main",
       false,
       "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected a "
       "number"},
      {"cursor_position", json::object(), "main", false, "the position of the cursor is not known"},
      {"internal_toggle_maximize",
       {{"label", "nope"}},
       "main",
       false,
       "there is no window with the label nope"},
  };
  // With no label, the caller's window answers; a null label counts as absent. For
  // monitor_from_point, (2000,5) lies in right's 1920 to 3839, while x 3840 and x -1 fall outside
  // both monitors and give null. workArea and scaleFactor show the values of MonitorInfo fields
  // the fixture never set. Wrong argument types produce errors that name the key and the command.
  for (const auto& c : cases) {
    const auto outcome = call("window", c.command, c.args, c.caller);
    EXPECT_EQ(outcome.ok(), c.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(outcome.value(), c.expected) << c.command << " " << c.args.dump();
  }
  // available_monitors lists both fixture monitors, and primary_monitor answers with left here.
  EXPECT_EQ(call("window", "available_monitors").value().size(), 2u);
  EXPECT_EQ(call("window", "primary_monitor").value()["name"], "left");
}

// The label argument sends the toggle to "second". windows[1] becomes maximised while the caller's
// windows[0] stays unchanged, and is_maximized reads the flag back through the same label.
TEST_F(BuiltinPlugins, ToggleMaximizeActsOnTheNamedWindow) {
  EXPECT_TRUE(call("window", "internal_toggle_maximize", {{"label", "second"}}).ok());
  EXPECT_FALSE(runtime_.windows[0].maximized);
  EXPECT_TRUE(runtime_.windows[1].maximized);
  EXPECT_EQ(call("window", "is_maximized", {{"label", "second"}}).value(), true);
}

// Each window has a web view with the same label. webview_size reports that window's 800x600 inner
// size, but webview_position gives (0,0), not the window's (10,20). internal_toggle_devtools
// replies with null, and an unknown label gives an error text as the value.
TEST_F(BuiltinPlugins, Webviews) {
  EXPECT_EQ(call("webview", "get_all_webviews").value(),
            json::parse(R"([{"label":"main","windowLabel":"main"},)"
                        R"({"label":"second","windowLabel":"second"}])"));
  EXPECT_EQ(call("webview", "webview_size", {{"label", "second"}}).value(),
            (json{{"width", 800}, {"height", 600}}));
  EXPECT_EQ(call("webview", "webview_position").value(), (json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(call("webview", "internal_toggle_devtools").value(), nullptr);
  EXPECT_EQ(call("webview", "webview_size", {{"label", "x"}}).value(),
            "there is no web view with the label x");
}

// The name, version and identifier come from the shell's own manifests. bundle_type succeeds with
// null, so an unknown bundle type is an empty answer, not an error.
TEST_F(BuiltinPlugins, AppFacts) {
  EXPECT_EQ(call("app", "name").value(), "tallvik");
  EXPECT_EQ(call("app", "version").value(), "0.1.0");
  EXPECT_EQ(call("app", "identifier").value(), "example.app");
  EXPECT_EQ(call("app", "hull_version").value(), std::string(hull::kHullVersion));
  const auto bundle = call("app", "bundle_type");
  EXPECT_TRUE(bundle.ok());
  EXPECT_EQ(bundle.value(), nullptr);
}

// The "path" key of resolve_directory is normalised before it is joined, so "a/../b.txt" under
// home ends in "/b.txt". resolve works against the fake's "/cwd", where "a" then "../b" gives
// "/cwd/b". extname keeps only the last suffix (".gz" from "a.tar.gz"), and basename strips "ext"
// only when it is given. A folder without a location, like resource, fails with its own message,
// not an argument error.
TEST_F(BuiltinPlugins, PathCommands) {
  const struct {
    const char* command;
    json args;
    bool ok;
    json expected;
  } cases[] = {
      {"resolve_directory", {{"directory", 4}}, true, "/dir/4"},
      {"resolve_directory", {{"directory", "appData"}}, true, "/dir/14"},
      {"resolve_directory", {{"directory", "home"}, {"path", "a/../b.txt"}}, true, "/dir/21/b.txt"},
      {"resolve_directory", {{"directory", "resource"}}, false, "no resource folder"},
      {"resolve_directory",
       {{"directory", 99}},
       false,
       "invalid args `directory` for command `resolve_directory`: unknown folder 99"},
      {"resolve_directory", json::object(), false,
       "invalid args `directory` for command `resolve_directory`: command resolve_directory "
       "missing required key directory"},
      {"resolve", {{"paths", {"a", "../b"}}}, true, "/cwd/b"},
      {"join", {{"paths", {"a", "b"}}}, true, "a/b"},
      {"join",
       {{"paths", {"a", 1}}},
       false,
       "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
      {"normalize", {{"path", "/a/./b/.."}}, true, "/a"},
      {"dirname", {{"path", "/a/b"}}, true, "/a"},
      {"extname", {{"path", "a.tar.gz"}}, true, ".gz"},
      {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, true, "b"},
      {"basename", {{"path", "/a/b.txt"}}, true, "b.txt"},
      {"is_absolute", {{"path", "a"}}, true, false},
      {"is_absolute", json::object(), false,
       "invalid args `path` for command `is_absolute`: command is_absolute missing required key "
       "path"},
  };
  for (const auto& c : cases) {
    const auto outcome = call("path", c.command, c.args);
    EXPECT_EQ(outcome.ok(), c.ok) << c.command << " " << c.args.dump();
    EXPECT_EQ(outcome.value(), c.expected) << c.command << " " << c.args.dump();
  }
  // call_plugin is used directly to send a raw byte payload instead of JSON. A command that reads
  // keyed arguments rejects it, and the error names the first key it needed ("path") and states
  // that bytes were sent.
  const auto bytes =
      call_plugin(*plugins_.at("path"), runtime_, "dirname", std::vector<std::uint8_t>{'/', 'a'});
  EXPECT_EQ(bytes.value(),
            "invalid args `path` for command `dirname`: command dirname expected a value for key "
            "path but the IPC call used a bytes payload");
}

// The reply to listen is the listener's id; it is later passed as eventId to unlisten. Listener 41
// lives in main and hears any target, while 42 lives in second and hears only events aimed at
// second. runtime_.scripts records (web view label, script) pairs in delivery order. Each script
// calls the handler through window["_<handler>"] and carries the payload as JSON.
TEST_F(BuiltinPlugins, EventsReachTheListenersThatHear) {
  const auto any =
      call("event", "listen", {{"event", "saved"}, {"target", {{"kind", "Any"}}}, {"handler", 41}});
  ASSERT_TRUE(any.ok()) << any.value();
  const auto second = call(
      "event", "listen",
      {{"event", "saved"}, {"target", {{"kind", "Window"}, {"label", "second"}}}, {"handler", 42}},
      "second");
  ASSERT_TRUE(second.ok());

  EXPECT_TRUE(call("event", "emit", {{"event", "saved"}, {"payload", {1, 2}}}).ok());
  ASSERT_EQ(runtime_.scripts.size(), 2u);
  EXPECT_EQ(runtime_.scripts[0].first, "main");
  EXPECT_NE(runtime_.scripts[0].second.find("window[\"_41\"]"), std::string::npos);
  EXPECT_NE(runtime_.scripts[0].second.find("\"payload\":[1,2]"), std::string::npos);
  EXPECT_EQ(runtime_.scripts[1].first, "second");

  runtime_.scripts.clear();
  EXPECT_TRUE(call("event", "emit_to",
                   {{"event", "saved"}, {"target", {{"kind", "Window"}, {"label", "main"}}}})
                  .ok());
  // emit_to aimed at main reaches the any-target listener in main but not 42, whose target is
  // second.
  ASSERT_EQ(runtime_.scripts.size(), 1u) << "only the listener for any target hears it";
  EXPECT_EQ(runtime_.scripts[0].first, "main");

  runtime_.scripts.clear();
  EXPECT_TRUE(call("event", "unlisten", {{"event", "saved"}, {"eventId", any.value()}}).ok());
  EXPECT_TRUE(call("event", "unlisten", {{"event", "saved"}, {"eventId", any.value()}}).ok())
      << "a listener that is gone already is no failure";
  // With 41 removed, a plain emit now reaches only the listener in second.
  EXPECT_TRUE(call("event", "emit", {{"event", "saved"}}).ok());
  ASSERT_EQ(runtime_.scripts.size(), 1u);
  EXPECT_EQ(runtime_.scripts[0].first, "second");
}

// Every malformed argument is rejected with an error that names the offending key and command. The
// handler must fit a u32, so -1, 4294967296 (one past the largest u32) and 1.5 all fail. The event
// name may hold only the listed characters. The final check proves that a failed listen leaves no
// listener behind.
TEST_F(BuiltinPlugins, EventArgumentErrors) {
  const struct {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"listen",
       {{"event", "a b"}, {"handler", 1}},
       "invalid args `event` for command `listen`: invalid event name \"a b\": only letters, "
       "digits, \"-\", \"/\", \":\" and \"_\" may appear in it"},
      {"listen",
       {{"event", "a"}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected a u32"},
      {"listen",
       {{"event", "a"}, {"handler", 4294967296}},
       "invalid args `handler` for command `listen`: invalid value: integer `4294967296`, "
       "expected a u32"},
      {"listen",
       {{"event", "a"}, {"handler", 1.5}},
       "invalid args `handler` for command `listen`: invalid value: floating point `1.5`, "
       "expected a u32"},
      {"listen",
       {{"event", "a"}, {"target", {{"kind", "Nowhere"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: unknown event target kind Nowhere"},
      {"emit_to",
       {{"event", "a"}},
       "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
      {"emit", json::object(),
       "invalid args `event` for command `emit`: command emit missing required key event"},
      {"unlisten",
       {{"event", "a"}},
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
       "eventId"},
  };
  for (const auto& c : cases) {
    const auto outcome = call("event", c.command, c.args);
    EXPECT_FALSE(outcome.ok()) << c.args.dump();
    EXPECT_EQ(outcome.value(), c.error) << c.args.dump();
  }
  EXPECT_EQ(runtime_.listeners().size(), 0u);
}

// Registering the same event and handler twice leaves one listener. Application listeners hear
// only App-target emits, so a window-targeted "back" adds no script. Unlike event unlisten,
// removing a listener that no longer exists is an error.
TEST_F(BuiltinPlugins, AppListenersHearApplicationEvents) {
  const json args = {{"event", "back"}, {"handler", 9}};
  EXPECT_TRUE(call("app", "register_listener", args).ok());
  EXPECT_TRUE(call("app", "register_listener", args).ok());
  EXPECT_EQ(runtime_.listeners().size(), 1u) << "registering twice keeps one listener";
  runtime_.emit("back", {hull::EventTarget::Kind::App, ""}, nullptr);
  EXPECT_EQ(runtime_.scripts.size(), 1u);
  runtime_.emit("back", {hull::EventTarget::Kind::Window, "main"}, nullptr);
  EXPECT_EQ(runtime_.scripts.size(), 1u) << "a window's event is not the application's";

  EXPECT_TRUE(call("app", "remove_listener", args).ok());
  EXPECT_EQ(runtime_.listeners().size(), 0u);
  const auto again = call("app", "remove_listener", args);
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(again.value(), "no listener for the application event back has the handler 9");
}

TEST_F(BuiltinPlugins, AppListenersGoWithTheirPageAndANewPageRegistersAgain) {
  // A reloaded page may use the same callback id as the page before it.
  const json args = {{"event", "back"}, {"handler", 9}};
  EXPECT_TRUE(call("app", "register_listener", args).ok());
  // forget_webview drops every listener the page registered. The emit then reaches nobody, and
  // remove_listener with handler 9 fails because nothing holds it.
  runtime_.listeners().forget_webview("main");  // the page went away
  runtime_.emit("back", {hull::EventTarget::Kind::App, ""}, nullptr);
  EXPECT_TRUE(runtime_.scripts.empty()) << "the old page's listener is gone";
  const auto removed = call("app", "remove_listener", args);
  EXPECT_EQ(removed.value(), "no listener for the application event back has the handler 9");

  // Registering again with the same handler id creates a new listener rather than colliding with
  // the forgotten one.
  EXPECT_TRUE(call("app", "register_listener", args).ok());
  EXPECT_EQ(runtime_.listeners().size(), 1u);
  runtime_.emit("back", {hull::EventTarget::Kind::App, ""}, nullptr);
  EXPECT_EQ(runtime_.scripts.size(), 1u) << "the new page's listener hears the event";
  EXPECT_TRUE(call("app", "remove_listener", args).ok());
  EXPECT_EQ(runtime_.listeners().size(), 0u);
}

}  // namespace
