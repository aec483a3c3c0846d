#pragma once
// Where a finished download lands. Engines replace an existing file of the same name by
// default; we never do: the second "faktura-2026-001.json" becomes "faktura-2026-001 (1).json".
// A name never exceeds what the folder's file system takes, counted in bytes: the stem is cut
// short (between characters), the extension and the number are kept.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hull {

// The suggested name reduced to a plain file name: only its last path segment, never "." or
// ".." or empty (those become "download").
std::string plain_file_name(std::string_view suggested);

// `name` when it fits in `limit` bytes and is free, else the first of "stem (1).ext",
// "stem (2).ext", ... (the name itself first when it only had to be shortened) for which `taken`
// is false, each cut to fit. Nothing when no name is free.
std::optional<std::string> first_free_name(const std::string& name, std::size_t limit,
                                           const std::function<bool(const std::string&)>& taken);

// The longest file name, in bytes, that `folder` takes.
std::size_t file_name_limit(const std::string& folder);

// Whether anything at all stands at `path`: a file, a folder, a link (followed or not, dangling
// included) or anything else.
bool entry_exists(const std::string& path);

// Claims a free name for `suggested` in `folder` (created when missing) by creating the file
// exclusively, so two downloads finishing together cannot pick the same name either, and a link
// standing under a name is never followed. The path of the new, empty file; empty when no name
// could be claimed.
std::string reserve_download(const std::string& folder, std::string_view suggested);

}  // namespace hull
