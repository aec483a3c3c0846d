#pragma once
// Collects plug-ins, the command handler and settings, then builds the application and runs it.

#include <memory>

#include "hull/context.hpp"
#include "hull/ipc.hpp"
#include "hull/plugin.hpp"
#include "hull/result.hpp"

namespace hull {

// Watches, and may take over, what the back end reports (page loads, page dialogs, file
// choosers, downloads, requests to the application origin). Defined by the shell's core; only
// test programs install one.
class Observer;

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
  // Not owned: it must outlive the run. Nothing (the default) watches nothing.
  Builder& observer(Observer* observer);

  // Builds the application and enters the event loop. Once the loop runs, the process ends
  // inside it (status 0 after the last window closes); this returns only when building the
  // application fails before the loop starts.
  Result<void> run(Context context) &&;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace hull
