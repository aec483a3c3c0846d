#include "hull/fatal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fatal_internal.hpp"

#if defined(_WIN32)
#include <io.h>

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
