#pragma once
// The scripts the shell injects into its own pages at document start, in this order, before the
// page's own scripts: the IPC client (carrying the run's invoke key), the window's metadata, the
// plug-ins' scripts, the global API and the plug-ins' API scripts (when the application asks for
// them), then any extra scripts.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hull/plugin.hpp"

namespace hull {

struct BridgeInputs {
  std::string_view invoke_key;
  std::string_view label;  // the window's, which is also its web view's
  std::span<const std::unique_ptr<Plugin>> plugins;
  std::optional<std::span<const std::string_view>> global_api;  // nothing: no window.__HULL__
  std::span<const std::string> extra;
};

std::vector<std::string> bridge_scripts(const BridgeInputs& inputs);

}  // namespace hull
