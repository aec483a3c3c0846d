#pragma once
// From a request to the application origin to the path the asset table is asked for.

#include <string>
#include <string_view>

namespace hull {

// `url_path` is the request URL with the origin removed. The result has no leading "/"
// ("index.html" for the bare origin); the table key is "/" + result.
std::string request_path(std::string_view url_path);

// Percent-decodes `text`; a "%" not followed by two hex digits stays as it is, and byte
// sequences that are not valid UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text);

}  // namespace hull
