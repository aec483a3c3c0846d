#pragma once
// Collects plug-ins, the command handler and settings, then builds the application and runs it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hull/context.hpp"
#include "hull/ipc.hpp"
#include "hull/plugin.hpp"
#include "hull/result.hpp"

namespace hull {

// Test hooks for the end-to-end driver. A program built without them never exposes `driver`.
struct DriverHooks {
  std::string script;  // body of an async function run in the page once it has loaded
  std::optional<std::string> downloads_dir;
  std::optional<std::string> screenshot_path;
  // Presses the primary button at (from_x, from_y), moves the pointer to (to_x, to_y) and
  // releases it there, in screen coordinates, while the event loop keeps running.
  std::function<void(int from_x, int from_y, int to_x, int to_y)> drag_pointer;
  // Moves the pointer to (x, y) on the screen and clicks the primary button there.
  std::function<void(int x, int y)> click_pointer;
  // Presses the keys (X key names such as "Control_L", "s") in order, then releases them.
  std::function<void(std::vector<std::string> keys)> press_keys;
};

class Builder {
 public:
  Builder();  // default settings; the command handler declines every command
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Replaces the command handler; the previous one is destroyed first.
  Builder& invoke_handler(InvokeHandler handler);
  Builder& driver(DriverHooks hooks);

  // Builds the application and enters the event loop. Once the loop runs, the process ends
  // inside it (status 0 after the last window closes); this returns only when building the
  // application fails before the loop starts.
  Result<void> run(Context context) &&;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace hull
