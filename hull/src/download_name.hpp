#pragma once
// Where a finished download lands. Engines replace an existing file of the same name by
// default; we never do: the second "faktura-2026-001.json" becomes "faktura-2026-001 (1).json".

#include <functional>
#include <string>
#include <string_view>

namespace hull {

// The suggested name reduced to a plain file name: only its last path segment, never "." or
// ".." or empty (those become "download").
std::string plain_file_name(std::string_view suggested);

// `name`, or "stem (n).ext" with the smallest n >= 1 for which `taken` is false.
std::string first_free_name(const std::string& name,
                            const std::function<bool(const std::string&)>& taken);

}  // namespace hull

namespace hull {

// Claims a free name for `suggested` in `folder` (created when missing) by creating the file
// exclusively, so two downloads finishing together cannot pick the same name either. The path
// of the new, empty file; empty when no name could be claimed.
std::string reserve_download(const std::string& folder, std::string_view suggested);

}  // namespace hull
