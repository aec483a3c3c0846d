/*
 * Starts the application: a builder gets the opener plug-in with link interception, the command
 * handler and the optional observer. The application context is then built on a thread of its own
 * with an 8 MiB stack, and run waits for that thread before handing the context to the builder. A
 * failed spawn or run goes to hull::fatal, while a failed context build ends the process with the
 * fatal exit status.
 */
#include "lib.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "context.hpp"
#include "hull/fatal.hpp"
#include "hull/thread.hpp"
#include "opener/opener.hpp"

namespace tallvik {

extern const hull::AssetTable kAssetTable;

namespace {

constexpr std::string_view kContextThreadName = "tallvik-create-generated-context";
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr std::string_view kContextFailureLine =
    "the generated application context failed during its creation\n";

}  // namespace

void run(const StartOptions& options) {
  hull::Builder builder;
  builder.plugin(hull::opener::make_plugin({.intercept_links = true}));
  builder.invoke_handler(handle_command);
  builder.observer(options.observer);

  const hull::AssetTable assets = kAssetTable;
  const std::string version_text(options.version_text);
  // The lambda captures the asset table and an owned copy of the version text by value, so the
  // thread never reads through the caller's string_view.
  auto thread = hull::spawn_thread<hull::Context>(
      std::string(kContextThreadName), kContextThreadStack,
      [assets, version_text] { return build_context(assets, version_text); });
  if (!thread) hull::fatal("unable to create thread with 8MiB stack", thread.error().message);

  std::optional<hull::Context> context = thread.value().join();
  if (!context) {
    // The thread has already written its own report; this line tells what it means for start-up.
    [[maybe_unused]] auto written =
        ::write(STDERR_FILENO, kContextFailureLine.data(), kContextFailureLine.size());
    // std::_Exit ends the process at once, without running exit handlers or static destructors.
    std::_Exit(hull::kFatalExitStatus);
  }

  auto ran = std::move(builder).run(std::move(*context));
  if (!ran) hull::fatal("error while running the application", ran.error().message);
}

}  // namespace tallvik
