#include "hull/fatal.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "fatal_internal.hpp"

#if defined(_WIN32)
#include <io.h>
#include <malloc.h>

#include <thread>
#else
#include <unistd.h>
#endif

namespace hull {

namespace {

thread_local std::string tls_thread_name;

#if defined(__linux__)
// The main thread is the one whose thread id is the process id; this holds even before any
// static initialiser has run, and for code running in atexit handlers.
bool on_main_thread() { return ::gettid() == ::getpid(); }
#else
// Static initialisation runs on the main thread.
const std::thread::id kMainThreadId = std::this_thread::get_id();
bool on_main_thread() { return std::this_thread::get_id() == kMainThreadId; }
#endif

}  // namespace

namespace detail {

void set_current_thread_name(std::string name) { tls_thread_name = std::move(name); }

void write_to_stderr(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
#if defined(_WIN32)
    const int written = ::_write(2, data, static_cast<unsigned>(left));
#else
    const ssize_t written = ::write(STDERR_FILENO, data, left);
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace detail

std::string_view current_thread_name() {
  if (!tls_thread_name.empty()) return tls_thread_name;
  if (on_main_thread()) return "main";
  return "<unnamed>";
}

std::string fatal_report(std::string_view thread, const std::source_location& where,
                         std::string_view message, std::string_view detail) {
  std::string report = "thread '";
  report += thread;
  report += "' failed at ";
  report += where.file_name();
  report += ':';
  report += std::to_string(where.line());
  report += ':';
  report += std::to_string(where.column());
  report += ":\n";
  report += message;
  if (!detail.empty()) {
    report += ": ";
    report += detail;
  }
  report += '\n';
  return report;
}

void fatal(std::string_view message, std::string_view detail, std::source_location where) {
  detail::write_to_stderr(fatal_report(current_thread_name(), where, message, detail));
  // Other threads (the window system's among them) may still run, so static destructors and
  // atexit handlers are skipped; only buffered standard output is worth saving.
  std::fflush(nullptr);
  std::_Exit(kFatalExitStatus);
}

Failure::Failure(std::string message, std::string detail, std::source_location where)
    : message_(std::move(message)), detail_(std::move(detail)), where_(where) {}

}  // namespace hull

// ---- allocation ---------------------------------------------------------------------------------
// Every allocation failure ends the process at once with one line on standard error, the nothrow
// forms included: nothing in this program can carry on meaningfully without the memory it asked
// for, and an exception unwinding through a GLib callback would be worse than stopping here.
// These definitions live in this file so that any program that can write a fatal report also
// gets them.

namespace {

[[noreturn]] void allocation_failed(std::size_t size) noexcept {
  char line[64] = "memory allocation of ";
  constexpr std::size_t kPrefix = sizeof("memory allocation of ") - 1;
  char* end = std::to_chars(line + kPrefix, line + sizeof line, size).ptr;
  constexpr std::string_view kSuffix = " bytes failed\n";
  for (char c : kSuffix) *end++ = c;
  hull::detail::write_to_stderr(std::string_view(line, static_cast<std::size_t>(end - line)));
  std::abort();
}

void* allocate(std::size_t size) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) allocation_failed(size);
  return block;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) noexcept {
  std::size_t alignment = static_cast<std::size_t>(align);
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* block = nullptr;
#if defined(_WIN32)
  block = ::_aligned_malloc(size == 0 ? 1 : size, alignment);
#else
  if (::posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) block = nullptr;
#endif
  if (block == nullptr) allocation_failed(size);
  return block;
}

void release(void* block) noexcept { std::free(block); }

void release_aligned(void* block) noexcept {
#if defined(_WIN32)
  ::_aligned_free(block);
#else
  std::free(block);
#endif
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocate_aligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release_aligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release_aligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release_aligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release_aligned(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(block);
}
