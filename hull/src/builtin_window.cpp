// The "window" and "webview" plug-ins: what a page may learn about the windows, the web views
// and the monitors. Sizes and positions are physical pixels.

#include "builtin.hpp"
#include "hull/runtime.hpp"
#include "runtime_json.hpp"

namespace hull::builtin {
namespace {

using nlohmann::json;

// Shared error for every window command whose label matches no window; the label appears in the
// message as given.
Error no_window(std::string_view label) {
  return Error{"there is no window with the label " + std::string(label)};
}

// A command answered from the state of the window it is about.
template <class Pick>
Handler on_window(Pick pick) {
  // The handler resolves the target label through target_label and passes its error back
  // unchanged. It takes a snapshot of that window from the runtime and converts whatever `pick`
  // returns into the JSON answer. The commands below differ only in their `pick`.
  return [pick](PluginCall& call, const PluginArgs& args) -> Answer {
    auto label = target_label(call, args);
    if (!label) return label.error();
    const auto info = call.runtime.window_info(label.value());
    // An empty snapshot means the runtime knows no window by that label.
    if (!info) return no_window(label.value());
    return json(pick(*info));
  };
}

template <class Pick>
Handler on_webview(Pick pick) {
  // Works like on_window but for web views. It scans the runtime's web view list and answers from
  // the first entry whose label matches exactly. With no match it reports a web view error, not
  // the window one.
  return [pick](PluginCall& call, const PluginArgs& args) -> Answer {
    auto label = target_label(call, args);
    if (!label) return label.error();
    for (const auto& webview : call.runtime.webviews()) {
      if (webview.label == label.value()) return json(pick(webview));
    }
    return Error{"there is no web view with the label " + label.value()};
  };
}

}  // namespace

std::unique_ptr<Plugin> make_window_plugin() {
  HandlerTable table;
  // Takes no arguments and cannot fail: the answer is the runtime's window labels.
  table.emplace("get_all_windows", [](PluginCall& call, const PluginArgs&) -> Answer {
    return json(call.runtime.window_labels());
  });
  // Each command here reads one field of the snapshot. Positions, sizes and the theme go through
  // to_json; flags and strings convert directly.
  table.emplace("title", on_window([](const WindowInfo& w) { return w.title; }));
  table.emplace("scale_factor", on_window([](const WindowInfo& w) { return w.scale_factor; }));
  table.emplace("inner_position",
                on_window([](const WindowInfo& w) { return to_json(w.inner_position); }));
  table.emplace("outer_position",
                on_window([](const WindowInfo& w) { return to_json(w.outer_position); }));
  table.emplace("inner_size", on_window([](const WindowInfo& w) { return to_json(w.inner_size); }));
  table.emplace("outer_size", on_window([](const WindowInfo& w) { return to_json(w.outer_size); }));
  table.emplace("is_fullscreen", on_window([](const WindowInfo& w) { return w.fullscreen; }));
  table.emplace("is_minimized", on_window([](const WindowInfo& w) { return w.minimized; }));
  table.emplace("is_maximized", on_window([](const WindowInfo& w) { return w.maximized; }));
  table.emplace("is_focused", on_window([](const WindowInfo& w) { return w.focused; }));
  table.emplace("is_decorated", on_window([](const WindowInfo& w) { return w.decorated; }));
  table.emplace("is_resizable", on_window([](const WindowInfo& w) { return w.resizable; }));
  table.emplace("is_maximizable", on_window([](const WindowInfo& w) { return w.maximizable; }));
  table.emplace("is_minimizable", on_window([](const WindowInfo& w) { return w.minimizable; }));
  table.emplace("is_closable", on_window([](const WindowInfo& w) { return w.closable; }));
  table.emplace("is_visible", on_window([](const WindowInfo& w) { return w.visible; }));
  table.emplace("is_enabled", on_window([](const WindowInfo& w) { return w.enabled; }));
  table.emplace("is_always_on_top", on_window([](const WindowInfo& w) { return w.always_on_top; }));
  table.emplace("theme", on_window([](const WindowInfo& w) { return to_json(w.theme); }));
  table.emplace("current_monitor", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto label = target_label(call, args);
    if (!label) return label.error();
    // Checking the window first means an unknown label gives the no-window error rather than
    // whatever current_monitor would answer for it.
    if (!call.runtime.window_info(label.value())) return no_window(label.value());
    return to_json(call.runtime.current_monitor(label.value()));
  });
  table.emplace("primary_monitor", [](PluginCall& call, const PluginArgs&) -> Answer {
    return to_json(call.runtime.primary_monitor());
  });
  table.emplace("available_monitors", [](PluginCall& call, const PluginArgs&) -> Answer {
    // Always an array, empty when the runtime reports no monitors.
    json monitors = json::array();
    for (const auto& monitor : call.runtime.monitors()) monitors.push_back(to_json(monitor));
    return monitors;
  });
  table.emplace("monitor_from_point", [](PluginCall& call, const PluginArgs& args) -> Answer {
    // Both x and y are required numbers; a bad x fails before y is read. The point is resolved
    // against the current monitor list by monitor_at.
    auto x = args.number("x");
    if (!x) return x.error();
    auto y = args.number("y");
    if (!y) return y.error();
    return to_json(monitor_at(call.runtime.monitors(), x.value(), y.value()));
  });
  table.emplace("cursor_position", [](PluginCall& call, const PluginArgs&) -> Answer {
    const auto position = call.runtime.cursor_position();
    // An unknown cursor position is an error, not a null answer.
    if (!position) return Error{"the position of the cursor is not known"};
    return to_json(*position);
  });
  table.emplace("internal_toggle_maximize", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto label = target_label(call, args);
    if (!label) return label.error();
    // toggle_maximize reports false for an unknown label; success answers with JSON null.
    if (!call.runtime.toggle_maximize(label.value())) return no_window(label.value());
    return json();
  });
  return std::make_unique<TablePlugin>("window", std::move(table));
}

std::unique_ptr<Plugin> make_webview_plugin() {
  HandlerTable table;
  table.emplace("get_all_webviews", [](PluginCall& call, const PluginArgs&) -> Answer {
    json webviews = json::array();
    for (const auto& webview : call.runtime.webviews()) {
      // Each entry pairs a web view's label with the label of the window that holds it.
      webviews.push_back({{"label", webview.label}, {"windowLabel", webview.window_label}});
    }
    return webviews;
  });
  table.emplace("webview_position",
                on_webview([](const WebviewInfo& w) { return to_json(w.position); }));
  table.emplace("webview_size", on_webview([](const WebviewInfo& w) { return to_json(w.size); }));
  // The developer tools are switched off in this shell's web views; toggling them opens nothing.
  table.emplace("internal_toggle_devtools", on_webview([](const WebviewInfo&) { return json(); }));
  return std::make_unique<TablePlugin>("webview", std::move(table));
}

}  // namespace hull::builtin
