#pragma once
// The shell's built-in plug-ins ("app", "event", "path", "window", "webview", "image", "menu",
// "tray" and "resources"). They work only through the Runtime interface, so they are the same on
// every platform.
//
// Each is a table from command name to a function that reads the arguments and returns the
// answer or the reason the call fails; a command missing from the table is not the plug-in's. An
// answer that is a JSON binary value goes to the page as bytes.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hull/plugin.hpp"
#include "hull/result.hpp"
#include "plugin_args.hpp"

namespace hull::builtin {

using Answer = Result<nlohmann::json>;
using Handler = std::function<Answer(PluginCall&, const PluginArgs&)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

class TablePlugin final : public Plugin {
 public:
  TablePlugin(std::string name, HandlerTable handlers)
      : name_(std::move(name)), handlers_(std::move(handlers)) {}

  std::string_view name() const override { return name_; }
  bool invoke(PluginCall& call) override;

 private:
  std::string name_;
  HandlerTable handlers_;
};

// The window (or web view) a call is about: its `label` argument, else the caller's own.
Result<std::string> target_label(const PluginCall& call, const PluginArgs& args);

// "plugin:<plugin>|<command> is not supported by this shell"
std::string unsupported_message(std::string_view plugin, std::string_view command);

std::unique_ptr<Plugin> make_app_plugin();
std::unique_ptr<Plugin> make_event_plugin();
std::unique_ptr<Plugin> make_path_plugin();
std::unique_ptr<Plugin> make_window_plugin();
std::unique_ptr<Plugin> make_webview_plugin();
std::unique_ptr<Plugin> make_image_plugin();
std::unique_ptr<Plugin> make_resources_plugin();
// The two share the ids they hand out and the tray icons that exist.
std::pair<std::unique_ptr<Plugin>, std::unique_ptr<Plugin>> make_menu_and_tray_plugins();
// Answers each of `commands` with unsupported_message().
std::unique_ptr<Plugin> make_unsupported_plugin(std::string name,
                                                std::vector<std::string_view> commands);

// All nine, in the order above.
std::vector<std::unique_ptr<Plugin>> make_all();

}  // namespace hull::builtin
