#pragma once
// What a Builder collects before the application is built.

#include <memory>
#include <vector>

#include "hull/builder.hpp"
#include "hull/ipc.hpp"
#include "hull/plugin.hpp"

namespace hull {

class Observer;

struct Builder::State {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler handler = [](Invoke) { return false; };
  Observer* observer = nullptr;  // not owned; outlives the run
};

}  // namespace hull
