#pragma once
// Shared between the fatal report and the thread wrapper; not part of the public API.

#include <string>
#include <string_view>

namespace hull::detail {

// Names the calling thread for its reports; the thread wrapper calls it first thing.
void set_current_thread_name(std::string name);

// Writes `text` to standard error with as few write() calls as the system allows (one, unless
// the pipe is full), so reports from different threads do not interleave mid-line.
void write_to_stderr(std::string_view text);

}  // namespace hull::detail
