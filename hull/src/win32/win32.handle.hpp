#pragma once
// One owning wrapper for every Win32 handle kind: the handle is closed by its own release
// function when the wrapper goes, e.g. Handle<HKEY, RegCloseKey>, Handle<HICON, DestroyIcon>.

#include <utility>

namespace hull::win32 {

template <class T, auto Release>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T value) : value_(value) {}
  Handle(Handle&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, T{});
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  void reset() {
    if (value_) Release(std::exchange(value_, T{}));
  }
  T get() const { return value_; }
  // Gives the handle up without closing it, for one the system has already closed.
  T release() { return std::exchange(value_, T{}); }
  // For functions that hand out a new handle through a pointer.
  T* out() {
    reset();
    return &value_;
  }
  explicit operator bool() const { return value_ != T{}; }

 private:
  T value_{};
};

}  // namespace hull::win32
