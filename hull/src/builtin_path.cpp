// The "path" plug-in: the well-known folders, and path texts taken apart and put together.

#include "builtin.hpp"
#include "hull/runtime.hpp"
#include "path_ops.hpp"

namespace hull::builtin {
namespace {

using nlohmann::json;

// A command that maps the `path` argument through `operation`.
template <class Operation>
Handler on_path(Operation operation) {
  // The handler ignores the call and answers with the operation's result converted to JSON. A
  // missing or non-string `path` comes back as the error from args.string, so the operation only
  // ever sees a real string.
  return [operation](PluginCall&, const PluginArgs& args) -> Answer {
    auto path = args.string("path");
    if (!path) return path.error();
    return json(operation(path.value()));
  };
}

}  // namespace

// Each command reads its own arguments by name from the page's body. Argument errors are returned
// as the answer and are not thrown.
std::unique_ptr<Plugin> make_path_plugin() {
  HandlerTable table;
  table.emplace("resolve_directory", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto which = args.value("directory");
    if (!which) return which.error();
    // A present but null `directory` is reported as a missing argument rather than as an unknown
    // folder.
    if (which.value().is_null()) return args.missing("directory");
    const auto directory = path_ops::parse_directory(which.value());
    if (!directory) {
      // The folder value is dumped as JSON in the message, so a string shows up in quotes and any
      // other type shows up as written.
      return args.error("directory", "unknown folder " + which.value().dump());
    }
    // The runtime's lookup can fail for a known folder kind; that error is passed on unchanged.
    auto folder = call.runtime.directory(*directory);
    if (!folder) return folder.error();
    auto below = args.optional_string("path");
    if (!below) return below.error();
    // An absent or empty `path` answers the folder itself, so no join happens and nothing is added
    // to the end.
    if (!below.value() || below.value()->empty()) return json(folder.value());
    return json(path_ops::join({folder.value(), *below.value()}));
  });
  table.emplace("resolve", [](PluginCall& call, const PluginArgs& args) -> Answer {
    auto paths = args.strings("paths");
    if (!paths) return paths.error();
    // Each relative entry is resolved against the runtime's current directory at the time of the
    // call.
    return json(path_ops::resolve(paths.value(), call.runtime.current_directory()));
  });
  table.emplace("join", [](PluginCall&, const PluginArgs& args) -> Answer {
    auto paths = args.strings("paths");
    if (!paths) return paths.error();
    return json(path_ops::join(paths.value()));
  });
  // The single-path commands share on_path, so they read and check `path` the same way.
  table.emplace("normalize", on_path([](const std::string& p) { return path_ops::normalize(p); }));
  table.emplace("dirname", on_path([](const std::string& p) { return path_ops::dirname(p); }));
  table.emplace("extname", on_path([](const std::string& p) { return path_ops::extname(p); }));
  table.emplace("is_absolute",
                on_path([](const std::string& p) { return path_ops::is_absolute(p); }));
  table.emplace("basename", [](PluginCall&, const PluginArgs& args) -> Answer {
    auto path = args.string("path");
    if (!path) return path.error();
    auto ext = args.optional_string("ext");
    if (!ext) return ext.error();
    const auto& suffix = ext.value();
    // `ext` is passed on only when it is given; if it is absent or null, basename gets nullopt.
    return json(path_ops::basename(
        path.value(), suffix ? std::optional<std::string_view>(*suffix) : std::nullopt));
  });
  return std::make_unique<TablePlugin>("path", std::move(table));
}

}  // namespace hull::builtin
