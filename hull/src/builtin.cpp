/*
 * Backs every built-in plug-in: a TablePlugin finds the handler for a command in its table, runs
 * it with the call's arguments, and settles the call's resolver once, with bytes, JSON or the
 * error's message. target_label and unsupported_message are shared helpers for the handlers,
 * make_unsupported_plugin builds a table whose every command fails, and make_all puts the nine
 * plug-ins together.
 */
#include "builtin.hpp"

#include "hull/ipc.hpp"

namespace hull::builtin {

// Returns false only for a command missing from the table, so the call can go elsewhere; a command
// in the table returns true even when its handler fails, because the failure has already reached
// the page through reject().
bool TablePlugin::invoke(PluginCall& call) {
  const auto handler = handlers_.find(call.command);
  if (handler == handlers_.end()) return false;
  const PluginArgs args(call.command, call.invoke.args);
  auto answer = handler->second(call, args);
  // A JSON binary answer is handed over as raw bytes instead of being serialized as JSON.
  if (answer && answer.value().is_binary()) {
    call.invoke.resolver.resolve_bytes(std::move(answer.value().get_binary()));
  } else if (answer) {
    call.invoke.resolver.resolve(std::move(answer).value());
  } else {
    call.invoke.resolver.reject(answer.error().message);
  }
  return true;
}

// A "label" argument that is present but cannot be read returns that error; an absent one falls
// back to the caller's window label.
Result<std::string> target_label(const PluginCall& call, const PluginArgs& args) {
  auto label = args.optional_string("label");
  if (!label) return label.error();
  return label.value().value_or(std::string(call.window_label));
}

std::string unsupported_message(std::string_view plugin, std::string_view command) {
  return "plugin:" + std::string(plugin) + "|" + std::string(command) +
         " is not supported by this shell";
}

std::unique_ptr<Plugin> make_unsupported_plugin(std::string name,
                                                std::vector<std::string_view> commands) {
  HandlerTable table;
  for (const auto command : commands) {
    // For name "fs" and command "read" the call is rejected with "plugin:fs|read is not supported
    // by this shell".
    table.emplace(command, [name, command](PluginCall&, const PluginArgs&) -> Answer {
      return Error{unsupported_message(name, command)};
    });
  }
  return std::make_unique<TablePlugin>(std::move(name), std::move(table));
}

std::vector<std::unique_ptr<Plugin>> make_all() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(make_app_plugin());
  plugins.push_back(make_event_plugin());
  plugins.push_back(make_path_plugin());
  plugins.push_back(make_window_plugin());
  plugins.push_back(make_webview_plugin());
  plugins.push_back(make_image_plugin());
  // Menu and tray are built as a pair because they share the ids they hand out and the set of tray
  // icons.
  auto [menu, tray] = make_menu_and_tray_plugins();
  plugins.push_back(std::move(menu));
  plugins.push_back(std::move(tray));
  plugins.push_back(make_resources_plugin());
  return plugins;
}

}  // namespace hull::builtin
