#pragma once
// Named threads with an explicit stack size (std::thread cannot set one). A thread ends
// abnormally when its body throws: the wrapper writes a fatal report naming the thread and the
// join yields nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hull/result.hpp"

namespace hull {

namespace detail {
struct ThreadState;

// The work of a thread, type-erased. Unlike std::function it may own move-only state.
class ThreadBody {
 public:
  virtual ~ThreadBody() = default;
  virtual void run() = 0;
};

template <class F>
class ThreadBodyOf final : public ThreadBody {
 public:
  explicit ThreadBodyOf(F f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  F f_;
};

// Starts `body` on a new thread. On failure the error carries the system's error text.
Result<std::shared_ptr<ThreadState>> start_thread(std::string name, std::size_t stack_size,
                                                  std::unique_ptr<ThreadBody> body);
// Waits for the thread; false when its body ended by an exception.
bool join_thread(ThreadState& state);
}  // namespace detail

template <class T>
class JoinHandle {
 public:
  JoinHandle(std::shared_ptr<detail::ThreadState> state, std::shared_ptr<std::optional<T>> slot)
      : state_(std::move(state)), slot_(std::move(slot)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept = default;
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;

  // The thread's result, moved out; nothing when the thread ended abnormally.
  std::optional<T> join() {
    if (!detail::join_thread(*state_)) return std::nullopt;
    return std::move(*slot_);
  }

 private:
  std::shared_ptr<detail::ThreadState> state_;
  std::shared_ptr<std::optional<T>> slot_;
};

// Runs `body` on a thread called `name` with a stack of `stack_size` bytes.
template <class T, class F>
Result<JoinHandle<T>> spawn_thread(std::string name, std::size_t stack_size, F body) {
  auto slot = std::make_shared<std::optional<T>>();
  auto work = [slot, body = std::move(body)]() mutable { slot->emplace(body()); };
  auto started =
      detail::start_thread(std::move(name), stack_size,
                           std::make_unique<detail::ThreadBodyOf<decltype(work)>>(std::move(work)));
  if (!started) return started.error();
  return JoinHandle<T>(std::move(started).value(), std::move(slot));
}

}  // namespace hull
