/*
 * Handles three page commands, opening a URL, opening a path and revealing items in their folder,
 * by checking the call's arguments and handing the request to the runtime. `invoke` picks a free
 * function by command name. Each function reads its arguments through `PluginArgs`, rejects the
 * call on the first bad one, and passes the runtime an `answer` callback that later settles the
 * page's promise. Only `open_url` also consults the caller's URL scopes before anything is opened.
 * The click-handling page script is offered only when `intercept_links` is set.
 */
#include "opener/opener.hpp"

#include "hull/acl.hpp"
#include "hull/runtime.hpp"
#include "hull_scripts.hpp"
#include "plugin_args.hpp"

namespace hull::opener {
namespace {

// Settles the page's call with what the desktop made of the request.
Runtime::Done answer(InvokeResolver resolver) {
  return [resolver](Result<void> outcome) mutable {
    if (outcome) {
      resolver.resolve(nullptr);
    } else {
      resolver.reject(outcome.error().message);
    }
  };
}

void open_url(PluginCall& call, const PluginArgs& args) {
  auto& resolver = call.invoke.resolver;
  auto url = args.string("url");
  if (!url) return resolver.reject(url.error().message);
  auto program = args.optional_string("with");
  if (!program) return resolver.reject(program.error().message);
  const auto& with = program.value();
  // Turns the owned optional program into the view form the scope check takes; with no "with"
  // argument it stays empty.
  const auto named = with ? std::optional<std::string_view>(*with) : std::nullopt;
  // Scope entries only speak for calls that name no program, so asking for a specific program here
  // is always refused.
  if (!url_scope_allows(call.scopes, url.value(), named)) {
    return resolver.reject(url_not_allowed_message(url.value(), named));
  }
  // The string is moved out of the result, so `url` must not be read after this call.
  call.runtime.open_url(std::move(url).value(), with, answer(resolver));
}

void open_path(PluginCall& call, const PluginArgs& args) {
  auto& resolver = call.invoke.resolver;
  auto path = args.string("path");
  if (!path) return resolver.reject(path.error().message);
  auto program = args.optional_string("with");
  if (!program) return resolver.reject(program.error().message);
  call.runtime.open_path(std::move(path).value(), program.value(), answer(resolver));
}

void reveal_item_in_dir(PluginCall& call, const PluginArgs& args) {
  auto& resolver = call.invoke.resolver;
  auto paths = args.strings("paths");
  if (!paths) return resolver.reject(paths.error().message);
  // Refused before the runtime is reached, so the page gets a message that names the "paths"
  // argument.
  if (paths.value().empty()) {
    return resolver.reject(args.error("paths", "there is no path to reveal").message);
  }
  call.runtime.reveal_items(std::move(paths).value(), answer(resolver));
}

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(Options options) : options_(options) {}

  std::string_view name() const override { return "opener"; }

  std::vector<std::string_view> page_scripts() const override {
    if (!options_.intercept_links) return {};
    return {js::kOpenerClicks};
  }

  bool invoke(PluginCall& call) override {
    using Command = void (*)(PluginCall&, const PluginArgs&);
    Command command = nullptr;
    if (call.command == "open_url") {
      command = open_url;
    } else if (call.command == "open_path") {
      command = open_path;
    } else if (call.command == "reveal_item_in_dir") {
      command = reveal_item_in_dir;
    } else {
      // Returning false lets the dispatcher reject the call as "not found".
      return false;
    }
    command(call, PluginArgs(call.command, call.invoke.args));
    return true;
  }

 private:
  Options options_;
};

}  // namespace

std::unique_ptr<Plugin> make_plugin(Options options) {
  return std::make_unique<OpenerPlugin>(options);
}

}  // namespace hull::opener
