#pragma once
// No C++ exception may unwind through a Windows callback: each callback body runs in here, and
// an escaping exception becomes a fatal report instead.

#include <exception>

#include "hull/fatal.hpp"

namespace hull::win32 {

template <class F>
auto guarded(F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& error) {
    fatal("unexpected error in a window callback", error.what());
  } catch (...) {
    fatal("unexpected error in a window callback", "exception of unknown type");
  }
}

}  // namespace hull::win32
