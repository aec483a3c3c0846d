#pragma once
// Text operations on "/"-separated paths for the path plug-in. They touch no file system and
// behave like the POSIX flavour of Node's `path` module, which is what page authors know:
// normalize("a//b/../c/") == "a/c/", join() of nothing is ".", extname("x.tar.gz") == ".gz".

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hull/runtime.hpp"

namespace hull::path_ops {

bool is_absolute(std::string_view path);
std::string normalize(std::string_view path);
// Empty parts are skipped; nothing left is ".".
std::string join(const std::vector<std::string>& parts);
// Right to left until a part is absolute; `cwd` goes in front when none is. No trailing "/".
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
std::string dirname(std::string_view path);
// The last part; `ext` is cut from its end unless it is the whole part.
std::string basename(std::string_view path, std::optional<std::string_view> ext = std::nullopt);
// From the last "." of the last part on; empty when the part has no "." but a leading one
// (".bashrc"), none at all, or is "..".
std::string extname(std::string_view path);

// A folder as a page names it: its number, or its name in any case ("appData", "download").
std::optional<BaseDirectory> parse_directory(const nlohmann::json& value);
std::string_view directory_name(BaseDirectory directory);

}  // namespace hull::path_ops
