#pragma once
// The opener plug-in: opens URLs and paths with the system's default handler, and optionally
// takes over link clicks that would open a new window.

#include <memory>

#include "hull/plugin.hpp"

namespace hull::opener {

struct Options {
  bool intercept_links = false;
};

std::unique_ptr<Plugin> make_plugin(Options options);

}  // namespace hull::opener
