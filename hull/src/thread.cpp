#include "hull/thread.hpp"

#include <pthread.h>

#include <cerrno>
#include <exception>
#include <source_location>
#include <system_error>

#include "fatal_internal.hpp"
#include "hull/fatal.hpp"

namespace hull::detail {

struct ThreadState {
  std::string name;
  std::unique_ptr<ThreadBody> body;
  pthread_t handle{};
  bool started = false;
  bool joined = false;
  bool failed = false;  // written by the thread, read only after the join

  ~ThreadState() {
    // A handle dropped without a join must not leak the thread's resources.
    if (started && !joined) pthread_detach(handle);
  }
};

namespace {

#if defined(__linux__)
// The kernel keeps at most 15 bytes of a thread name; cut at a character boundary so tools that
// show the name do not meet half a UTF-8 sequence.
std::string system_thread_name(const std::string& name) {
  constexpr std::size_t kMaxBytes = 15;
  if (name.size() <= kMaxBytes) return name;
  std::size_t cut = kMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}
#endif

void report(const ThreadState& state, const std::source_location& where, std::string_view message,
            std::string_view detail) {
  write_to_stderr(fatal_report(state.name, where, message, detail));
}

extern "C" void* thread_main(void* raw) {
  // The thread holds its own reference, so the state outlives a handle dropped without a join.
  const std::unique_ptr<std::shared_ptr<ThreadState>> owner(
      static_cast<std::shared_ptr<ThreadState>*>(raw));
  ThreadState& state = **owner;
  set_current_thread_name(state.name);
#if defined(__linux__)
  pthread_setname_np(pthread_self(), system_thread_name(state.name).c_str());
#endif
  std::unique_ptr<ThreadBody> body = std::move(state.body);
  try {
    body->run();
  } catch (const Failure& failure) {
    report(state, failure.where(), failure.message(), failure.detail());
    state.failed = true;
  } catch (const std::exception& error) {
    report(state, std::source_location::current(), error.what(), {});
    state.failed = true;
  } catch (...) {
    report(state, std::source_location::current(), "exception of unknown type", {});
    state.failed = true;
  }
  return nullptr;
}

}  // namespace

Result<std::shared_ptr<ThreadState>> start_thread(std::string name, std::size_t stack_size,
                                                  std::unique_ptr<ThreadBody> body) {
#if defined(_WIN32)
  // The Windows thread functions take the size as 32 bits and would silently cut a larger one.
  if (stack_size > 0xFFFFFFFFu) return Error{std::generic_category().message(EINVAL)};
#endif
  auto state = std::make_shared<ThreadState>();
  state->name = std::move(name);
  state->body = std::move(body);

  pthread_attr_t attributes;
  int status = pthread_attr_init(&attributes);
  if (status != 0) return Error{std::generic_category().message(status)};
  status = pthread_attr_setstacksize(&attributes, stack_size);
  if (status == 0) {
    auto* reference = new std::shared_ptr<ThreadState>(state);
    status = pthread_create(&state->handle, &attributes, thread_main, reference);
    if (status != 0) delete reference;
  }
  pthread_attr_destroy(&attributes);
  if (status != 0) return Error{std::generic_category().message(status)};
  state->started = true;
  return state;
}

bool join_thread(ThreadState& state) {
  if (!state.joined) {
    pthread_join(state.handle, nullptr);
    state.joined = true;
  }
  return !state.failed;
}

}  // namespace hull::detail
