#pragma once
// Owning handles for GLib-family objects: one reference per handle, released on destruction.
// The back end frees nothing by hand: every reference and every allocated C value it receives
// goes into one of these two types.

#include <glib-object.h>

#include <string>
#include <utility>

namespace hull::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller already owns (a "transfer full" return value).
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  // Adds a reference of our own (for "transfer none" values we keep).
  static GObjectPtr ref(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  // Sinks a floating reference (widgets) or adds a reference.
  static GObjectPtr ref_sink(T* object) {
    if (object) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const { return object_; }
  T* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// Other C handles with their own free function, e.g. CHandle<GError, g_error_free>.
template <class T, auto Free>
class CHandle {
 public:
  CHandle() = default;
  explicit CHandle(T* value) : value_(value) {}
  CHandle(CHandle&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  CHandle& operator=(CHandle&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  CHandle(const CHandle&) = delete;
  CHandle& operator=(const CHandle&) = delete;
  ~CHandle() { reset(); }

  void reset() {
    if (value_) Free(std::exchange(value_, nullptr));
  }
  T* get() const { return value_; }
  T** out() {
    reset();
    return &value_;
  }
  T* release() { return std::exchange(value_, nullptr); }
  T* operator->() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  T* value_ = nullptr;
};

using GErrorHandle = CHandle<GError, g_error_free>;
using GCharHandle = CHandle<gchar, g_free>;

// A string GLib hands over (transfer full) as a std::string; empty for null.
inline std::string take_string(gchar* text) {
  GCharHandle owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

}  // namespace hull::gtk
