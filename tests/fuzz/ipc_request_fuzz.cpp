// The IPC request parser. Input: the request path on the first line, then "Name: value" header
// lines up to an empty line, then the body. The parser must agree with a plain reading of the
// wire form, never look past a wrong key, and its replies must read back as what was sent.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.hpp"
#include "ipc_request.hpp"
#include "request_path.hpp"

namespace {

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Request {
  std::string_view path;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string_view body;

  std::optional<std::string> header(std::string_view name) const {
    const std::string wanted = lower(name);
    for (const auto& [key, value] : headers) {
      if (key == wanted) return value;
    }
    return std::nullopt;
  }
};

Request read_request(std::string_view input) {
  Request request;
  request.path = fuzz::next_line(input);
  while (!input.empty()) {
    const std::string_view line = fuzz::next_line(input);
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(lower(line.substr(0, colon)), std::string(value));
  }
  request.body = input;
  return request;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> reference_id(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view digits = trim_blanks(*text);
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string reference_command(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return hull::percent_decode(path);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

void check_reply_round_trip(const hull::InvokeBody& body, bool ok, const std::string& shown) {
  const hull::IpcReply reply = hull::make_ipc_reply({ok, body});
  FUZZ_CHECK(reply.status == 200, shown);
  FUZZ_CHECK(reply.headers.size() == 1 && reply.headers[0].first == hull::kResponseHeader &&
                 reply.headers[0].second == (ok ? "ok" : "error"),
             shown);
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&body)) {
    FUZZ_CHECK(reply.content_type == "application/octet-stream" && reply.body == *bytes, shown);
  } else {
    FUZZ_CHECK(reply.content_type == "application/json", shown);
    const auto back = nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false);
    FUZZ_CHECK(!back.is_discarded(), shown);
    FUZZ_CHECK(back == std::get<nlohmann::json>(body), shown + " came back as " + back.dump());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const Request request = read_request(input);
  const hull::HeaderLookup header = [&](std::string_view name) { return request.header(name); };
  const auto body = bytes_of(request.body);
  const auto parsed = hull::parse_ipc_request(request.path, header, body, kKey);

  // The key: exactly the expected bytes, whatever the comparison does inside.
  const auto given_key = request.header(hull::kInvokeKeyHeader);
  const bool key_ok = given_key == std::string(kKey);
  FUZZ_CHECK(hull::has_valid_invoke_key(header, kKey) == key_ok, shown);
  FUZZ_CHECK(!hull::has_valid_invoke_key(header, ""), shown);
  if (given_key) {
    FUZZ_CHECK(hull::has_valid_invoke_key(header, *given_key) == !given_key->empty(), shown);
    if (!given_key->empty()) {
      FUZZ_CHECK(!hull::has_valid_invoke_key(header, *given_key + "0"), shown);
      FUZZ_CHECK(
          given_key->size() == 1 || !hull::has_valid_invoke_key(header, given_key->substr(1)),
          shown);
    }
  }
  if (!key_ok) {
    // A forged call learns nothing about the rest of its request.
    FUZZ_CHECK(!parsed, shown);
    const std::string& message = parsed.error().message;
    FUZZ_CHECK(message == "IPC request lacks the Hull-Invoke-Key header" ||
                   message == "IPC request carries a wrong invoke key",
               shown + ": " + message);
    return 0;
  }

  const std::string command = reference_command(request.path);
  const auto callback = reference_id(request.header(hull::kCallbackHeader));
  const auto error = reference_id(request.header(hull::kErrorHeader));
  std::optional<hull::InvokeBody> args;
  if (const auto type = request.header(hull::kContentTypeHeader)) {
    const std::string media =
        lower(trim_blanks(std::string_view(*type).substr(0, type->find(';'))));
    if (media == "application/octet-stream") {
      args = hull::InvokeBody(body);
    } else if (media == "application/json") {
      if (body.empty()) {
        args = hull::InvokeBody(nlohmann::json());
      } else {
        auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
        if (!json.is_discarded()) args = hull::InvokeBody(std::move(json));
      }
    }
  }
  const bool expected = !command.empty() && callback && error && args;
  FUZZ_CHECK(parsed.ok() == expected,
             shown + (parsed ? " accepted" : ": " + parsed.error().message));
  if (!parsed) return 0;

  const hull::IpcRequest& call = parsed.value();
  FUZZ_CHECK(call.command == command, shown);
  FUZZ_CHECK(call.callback == *callback && call.error == *error, shown);
  FUZZ_CHECK(call.args == *args, shown);
  check_reply_round_trip(call.args, true, shown);
  check_reply_round_trip(call.args, false, shown);

  // Text that is not UTF-8 (a command name, say) still makes a reply that parses.
  const hull::IpcReply reply =
      hull::make_ipc_reply({false, nlohmann::json(std::string(request.path))});
  FUZZ_CHECK(
      !nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false).is_discarded(),
      shown);
  return 0;
}
