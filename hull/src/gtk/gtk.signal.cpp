/*
 * Implements Connection: it holds only a weak reference to the handler's object, so disconnecting
 * never keeps the object alive and skips one already finalized.
 */
#include "gtk.signal.hpp"

#include "gtk.handle.hpp"

namespace hull::gtk {

void Connection::WeakRefFree::operator()(GWeakRef* ref) const {
  g_weak_ref_clear(ref);
  delete ref;
}

Connection::Connection(gpointer instance, gulong id) : object_(new GWeakRef), id_(id) {
  g_weak_ref_init(object_.get(), instance);
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    disconnect();
    object_ = std::move(other.object_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Connection::disconnect() {
  if (!object_) return;
  // Null once the object is finalized; otherwise a strong reference held only through the
  // disconnect.
  auto alive = GObjectPtr<GObject>::adopt(static_cast<GObject*>(g_weak_ref_get(object_.get())));
  if (alive && g_signal_handler_is_connected(alive.get(), id_)) {
    g_signal_handler_disconnect(alive.get(), id_);
  }
  object_.reset();
}

}  // namespace hull::gtk
