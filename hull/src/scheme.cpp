/*
 * Holds the responder that owes a custom-scheme request one answer, and helpers that split an
 * address into origin and path. A responder calls its Send at most once. That call comes from
 * respond(), or with the 500 "not answered" response when the responder is overwritten or
 * destroyed while still owing one.
 */
#include "scheme.hpp"

#include <algorithm>
#include <cctype>

namespace hull {
namespace {

bool scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

SchemeResponder& SchemeResponder::operator=(SchemeResponder&& other) noexcept {
  if (this != &other) {
    // The answer this responder still owes is sent before it takes over the other's, so no request
    // is left waiting.
    if (send_) std::exchange(send_, nullptr)(unanswered_response());
    send_ = std::exchange(other.send_, nullptr);
  }
  return *this;
}

SchemeResponder::~SchemeResponder() {
  if (send_) std::exchange(send_, nullptr)(unanswered_response());
}

void SchemeResponder::respond(SchemeResponse response) {
  if (!send_) return;  // answered already: the first answer stands
  // send_ is cleared before the call, so a respond() made from inside Send finds nothing owed.
  std::exchange(send_, nullptr)(std::move(response));
}

SchemeResponse unanswered_response() {
  constexpr std::string_view kText = "not answered";
  return {500, "text/plain", {kText.begin(), kText.end()}, {}};
}

std::string origin_of(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  // The scheme must start with a letter and hold only letters, digits, '+', '-' and '.'.
  if (scheme_end == std::string_view::npos || scheme_end == 0 ||
      !std::isalpha(static_cast<unsigned char>(uri[0])) ||
      !std::all_of(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(scheme_end),
                   scheme_char)) {
    return "null";
  }
  std::string_view authority = uri.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  if (authority.empty() || authority.front() == ':') return "null";
  std::string origin(uri.substr(0, scheme_end));
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  origin += "://";
  origin += authority;
  return origin;
}

bool is_address_at(std::string_view uri, std::string_view origin) {
  if (origin.empty() || !uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string_view path_of(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return uri;
  const auto path_start = uri.find_first_of("/?#", scheme_end + 3);
  return path_start == std::string_view::npos ? std::string_view() : uri.substr(path_start);
}

}  // namespace hull
