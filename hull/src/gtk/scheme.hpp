#pragma once
// Answers a custom-scheme request; every call must happen on the main thread.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hull::gtk {

struct SchemeReply {
  int status = 200;
  std::string mime_type = "text/plain";
  std::vector<std::uint8_t> body;
  std::vector<std::pair<std::string, std::string>> headers;
};

void finish_request(WebKitURISchemeRequest* request, SchemeReply reply);

// The whole body of a POST; empty when there is none.
std::vector<std::uint8_t> read_request_body(WebKitURISchemeRequest* request);

// The request URL without its scheme and host: "/index.html?x=1".
std::string_view path_of(std::string_view uri);

}  // namespace hull::gtk
