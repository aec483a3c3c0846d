#pragma once
// Every signal handler of the back end is connected here: the C++ callback is kept on the heap,
// runs inside the exception filter, and is freed by GLib when the handler goes. A Connection
// disconnects its handler when its owner drops it, unless the object is already gone.

#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

#include "guarded.hpp"

namespace hull::gtk {

class Connection {
 public:
  Connection() = default;
  Connection(gpointer instance, gulong id);
  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  void disconnect();

 private:
  struct WeakRefFree {
    void operator()(GWeakRef* ref) const;
  };
  std::unique_ptr<GWeakRef, WeakRefFree> object_;
  gulong id_ = 0;
};

namespace detail {

template <class Signature>
struct Slot;

template <class R, class... A>
struct Slot<R(A...)> {
  using Function = std::function<R(A...)>;
  static R call(A... args, gpointer data) {
    return guarded([&]() -> R { return (*static_cast<Function*>(data))(args...); });
  }
  static void free(gpointer data, GClosure*) { delete static_cast<Function*>(data); }
};

template <class Signature, class F>
gulong connect_slot(gpointer instance, const char* signal, F&& callback, GConnectFlags flags) {
  using S = Slot<Signature>;
  auto* function = new typename S::Function(std::forward<F>(callback));
  return g_signal_connect_data(instance, signal, G_CALLBACK(&S::call), function, &S::free, flags);
}

}  // namespace detail

// `Signature` is the signal's, without the trailing user-data pointer:
//   connect<gboolean(WebKitWebView*, WebKitScriptDialog*)>(view, "script-dialog", ...)
template <class Signature, class F>
[[nodiscard]] Connection connect(gpointer instance, const char* signal, F&& callback,
                                 GConnectFlags flags = GConnectFlags{}) {
  return Connection(instance, detail::connect_slot<Signature>(instance, signal,
                                                              std::forward<F>(callback), flags));
}

// For a handler whose callback owns everything it uses: it lives and goes with the object.
template <class Signature, class F>
void connect_for_life(gpointer instance, const char* signal, F&& callback,
                      GConnectFlags flags = GConnectFlags{}) {
  detail::connect_slot<Signature>(instance, signal, std::forward<F>(callback), flags);
}

}  // namespace hull::gtk
