#pragma once
// A request on one of the shell's custom schemes, as every back end hands it to the core, and the
// one answer it is owed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hull {

// The most bytes an IPC request body may hold. A call with a longer one is refused before any of
// it is parsed; a real invoice is a few hundred kilobytes. A back end stops reading an IPC body
// one byte past this and says so in `body_too_long`. (Nothing of the shell reads the bodies of
// requests to the application origin; a test observer's routes may, and get them whole.)
inline constexpr std::size_t kMaxRequestBody = std::size_t{16} * 1024 * 1024;

struct SchemeRequest {
  std::string method = "GET";
  std::string path;  // the URL without scheme and host: "/index.html?x=1"
  // No request headers: nothing of ours reads them, and taking them from the engine costs more
  // than the rest of an IPC call.
  std::vector<std::uint8_t> body;
  bool body_too_long = false;  // the body went on past kMaxRequestBody; `body` is its start
  std::string page_uri;        // the requesting page's URL; empty when the engine names none
  std::string webview_label;   // the requesting web view's label; empty when it is not ours
};

struct SchemeResponse {
  int status = 200;
  std::string content_type = "text/plain";
  std::vector<std::uint8_t> body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Owes one answer to one request. The back end's `Send` finishes the request and may be called
// from any thread (it moves the work to the thread its engine wants). A responder dropped without
// an answer sends 500 "not answered", so the engine never waits for a request nobody will finish.
class SchemeResponder {
 public:
  using Send = std::function<void(SchemeResponse)>;

  SchemeResponder() = default;
  explicit SchemeResponder(Send send) : send_(std::move(send)) {}
  SchemeResponder(SchemeResponder&& other) noexcept : send_(std::exchange(other.send_, nullptr)) {}
  SchemeResponder& operator=(SchemeResponder&& other) noexcept;
  SchemeResponder(const SchemeResponder&) = delete;
  SchemeResponder& operator=(const SchemeResponder&) = delete;
  ~SchemeResponder();

  void respond(SchemeResponse response);
  // Whether an answer is still owed.
  explicit operator bool() const { return static_cast<bool>(send_); }

 private:
  Send send_;
};

// The answer of a responder dropped unanswered.
SchemeResponse unanswered_response();

// "scheme://host[:port]" of a URL, or "null" when it has no host (about:blank, data:, ...). Only
// the part before the path is read: a query or fragment that a full parse would refuse (a bad
// percent-escape, bytes that are not UTF-8) changes nothing.
std::string origin_of(std::string_view uri);

// Whether `uri` is an address at exactly `origin` ("hull://localhost"): the origin followed by
// nothing, "/", "?" or "#". A user name, another port or a longer host is another place.
bool is_address_at(std::string_view uri, std::string_view origin);

// The URL without its scheme and host: "hull://localhost/a?b" -> "/a?b".
std::string_view path_of(std::string_view uri);

}  // namespace hull
