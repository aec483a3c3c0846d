#pragma once
// Fatal reports: one block on standard error naming the thread, the place in the source, the
// message and the detail. Start-up failures end the process with status 101.

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace hull {

inline constexpr int kFatalExitStatus = 101;

// Name of the calling thread as reports show it: "main" on the main thread, the name given to
// spawn_thread() on threads started through it, "<unnamed>" elsewhere.
std::string_view current_thread_name();

// The report text, ending in a newline. `detail` is appended after ": " when non-empty.
std::string fatal_report(std::string_view thread, const std::source_location& where,
                         std::string_view message, std::string_view detail);

// Writes the report for the calling thread and exits with kFatalExitStatus.
[[noreturn]] void fatal(std::string_view message, std::string_view detail = {},
                        std::source_location where = std::source_location::current());

// Thrown to end a spawned thread abnormally; the thread wrapper writes its report (naming the
// thread) and the join then reports the abnormal end.
class Failure : public std::exception {
 public:
  Failure(std::string message, std::string detail,
          std::source_location where = std::source_location::current());
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  const std::string& detail() const { return detail_; }
  const std::source_location& where() const { return where_; }

 private:
  std::string message_;
  std::string detail_;
  std::source_location where_;
};

}  // namespace hull
