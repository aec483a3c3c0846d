#pragma once
// The one filter every toolkit callback body runs through: an exception that would unwind through
// C frames (GLib, WebKit, Win32) ends the process with a fatal report instead.

#include <exception>

#include "hull/fatal.hpp"

namespace hull {

template <class F>
auto guarded(F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& error) {
    fatal("uncaught exception in an event handler", error.what());
  } catch (...) {
    fatal("uncaught exception in an event handler");
  }
}

}  // namespace hull
