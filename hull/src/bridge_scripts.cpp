#include "bridge_scripts.hpp"

#include <nlohmann/json.hpp>

#include "hull_scripts.hpp"

namespace hull {
namespace {

// Replaces every `token` in `text` by `value`.
std::string substitute(std::string text, std::string_view token, std::string_view value) {
  for (auto at = text.find(token); at != std::string::npos;
       at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
  return text;
}

}  // namespace

std::vector<std::string> bridge_scripts(const BridgeInputs& inputs) {
  std::vector<std::string> scripts;
  scripts.push_back(
      substitute(std::string(js::kIpcClient), "__HULL_INVOKE_KEY__", inputs.invoke_key));
  // Labels go in as JSON string literals, so no label can end the script's string.
  const std::string label = nlohmann::json(inputs.label).dump();
  scripts.push_back(
      substitute(substitute(std::string(js::kMetadata), "\"__HULL_WINDOW_LABEL__\"", label),
                 "\"__HULL_WEBVIEW_LABEL__\"", label));
  for (const auto& plugin : inputs.plugins) {
    for (auto script : plugin->page_scripts()) scripts.emplace_back(script);
  }
  if (inputs.global_api) {
    for (auto script : *inputs.global_api) scripts.emplace_back(script);
  }
  for (const auto& script : inputs.extra) scripts.push_back(script);
  return scripts;
}

}  // namespace hull
