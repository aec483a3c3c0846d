#pragma once
// A plug-in adds commands ("plugin:<name>|<command>") and page scripts to the application.

#include <string_view>
#include <vector>

#include "hull/ipc.hpp"

namespace hull {

struct Scope;
class Runtime;

// What a plug-in receives for one call that passed the permission check.
struct PluginCall {
  std::string_view command;  // the part after "plugin:<name>|"
  Invoke& invoke;
  Runtime& runtime;
  // The scope of the call: command scopes of the applying grants, then the plug-in's global one.
  const std::vector<const Scope*>& scopes;
  // Where the call came from: the calling window's and web view's labels.
  std::string_view window_label = {};
  std::string_view webview_label = {};
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Scripts injected at document start into every page of the application's windows.
  virtual std::vector<std::string_view> page_scripts() const { return {}; }
  // Called once when the application is built.
  virtual void initialize(Runtime&) {}
  // True when the plug-in answered (or will answer) the call; false when it has no such command.
  virtual bool invoke(PluginCall& call) = 0;
};

}  // namespace hull
