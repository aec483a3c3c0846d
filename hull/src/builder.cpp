#include "hull/builder.hpp"

#include <cstdio>
#include <cstdlib>

#include "app.hpp"
#include "backend.hpp"
#include "builder_state.hpp"

namespace hull {

Builder::Builder() : state_(std::make_unique<State>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  state_->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  state_->handler = nullptr;  // the old handler goes before the new one takes its place
  state_->handler = std::move(handler);
  return *this;
}

Builder& Builder::observer(Observer* observer) {
  state_->observer = observer;
  return *this;
}

Result<void> Builder::run(Context context) && {
  std::unique_ptr<Backend> backend = make_backend();
  backend->initialize();
  // The application lives until the process ends; nothing of it is freed before that.
  auto* app = new App(std::move(*state_), std::move(context), std::move(backend));
  if (auto started = app->start(); !started) return started;
  app->run();
  // The last window is gone. Leave without running static destructors: the engine's threads are
  // still alive and may hold locks those destructors would wait for.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace hull
