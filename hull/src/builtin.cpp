#include "builtin.hpp"

#include "hull/ipc.hpp"

namespace hull::builtin {

bool TablePlugin::invoke(PluginCall& call) {
  const auto handler = handlers_.find(call.command);
  if (handler == handlers_.end()) return false;
  const PluginArgs args(call.command, call.invoke.args);
  auto answer = handler->second(call, args);
  if (answer) {
    call.invoke.resolver.resolve(std::move(answer).value());
  } else {
    call.invoke.resolver.reject(answer.error().message);
  }
  return true;
}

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
  plugins.push_back(
      make_unsupported_plugin("image", {"from_bytes", "from_path", "new", "rgba", "size"}));
  plugins.push_back(make_unsupported_plugin("menu", {"append",
                                                     "create_default",
                                                     "get",
                                                     "insert",
                                                     "is_checked",
                                                     "is_enabled",
                                                     "items",
                                                     "new",
                                                     "popup",
                                                     "prepend",
                                                     "remove",
                                                     "remove_at",
                                                     "set_accelerator",
                                                     "set_as_app_menu",
                                                     "set_as_help_menu_for_nsapp",
                                                     "set_as_window_menu",
                                                     "set_as_windows_menu_for_nsapp",
                                                     "set_checked",
                                                     "set_enabled",
                                                     "set_icon",
                                                     "set_text",
                                                     "text"}));
  plugins.push_back(make_unsupported_plugin(
      "tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
               "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
               "set_visible"}));
  plugins.push_back(make_unsupported_plugin("resources", {"close"}));
  return plugins;
}

}  // namespace hull::builtin
