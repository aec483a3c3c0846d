// The IPC request parser. Input: the request path on the first line, then the body as the bridge
// writes it (invoke key, callback id, error id and media type, one line each, then the payload).
// The parser must agree with a plain reading of the wire form, never look past a wrong key, and
// its replies must read back as what was sent.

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

// Takes the next "\n"-ended line off the front of `rest`; nothing when there is no "\n".
std::optional<std::string_view> take_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> reference_id(const std::optional<std::string_view>& text) {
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
  std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const std::string_view path = fuzz::next_line(input);
  const auto body = bytes_of(input);
  const auto parsed = hull::parse_ipc_request(path, body, kKey);

  // The key: exactly the expected bytes, whatever the comparison does inside.
  std::string_view rest = input;
  const auto given_key = take_line(rest);
  const bool key_ok = given_key == kKey;
  if (given_key) {
    FUZZ_CHECK(hull::has_valid_invoke_key(*given_key, kKey) == key_ok, shown);
    FUZZ_CHECK(!hull::has_valid_invoke_key(*given_key, ""), shown);
    FUZZ_CHECK(hull::has_valid_invoke_key(*given_key, *given_key) == !given_key->empty(), shown);
    if (!given_key->empty()) {
      FUZZ_CHECK(!hull::has_valid_invoke_key(*given_key, std::string(*given_key) + "0"), shown);
      FUZZ_CHECK(
          given_key->size() == 1 || !hull::has_valid_invoke_key(*given_key, given_key->substr(1)),
          shown);
    }
  }
  if (!key_ok) {
    // A forged call learns nothing about the rest of its request.
    FUZZ_CHECK(!parsed, shown);
    const std::string& message = parsed.error().message;
    FUZZ_CHECK(message == "IPC request lacks the invoke key" ||
                   message == "IPC request carries a wrong invoke key",
               shown + ": " + message);
    return 0;
  }

  const std::string command = reference_command(path);
  const auto callback = reference_id(take_line(rest));
  const auto error = reference_id(callback ? take_line(rest) : std::nullopt);
  const auto type = error ? take_line(rest) : std::nullopt;
  const auto payload = bytes_of(rest);
  std::optional<hull::InvokeBody> args;
  if (type) {
    const std::string media = lower(trim_blanks(type->substr(0, type->find(';'))));
    if (media == "application/octet-stream") {
      args = hull::InvokeBody(payload);
    } else if (media == "application/json") {
      if (payload.empty()) {
        args = hull::InvokeBody(nlohmann::json());
      } else {
        auto json = nlohmann::json::parse(payload.begin(), payload.end(), nullptr, false);
        // JSON the parser refuses still reaches the command, as the reason it was refused.
        args = json.is_discarded() ? hull::InvokeBody(hull::RejectedJson{})
                                   : hull::InvokeBody(std::move(json));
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
  if (const auto* rejected = std::get_if<hull::RejectedJson>(&call.args)) {
    FUZZ_CHECK(std::holds_alternative<hull::RejectedJson>(*args), shown);
    FUZZ_CHECK(rejected->reason.starts_with("the arguments are not valid JSON: "),
               shown + ": " + rejected->reason);
  } else {
    FUZZ_CHECK(call.args == *args, shown);
    check_reply_round_trip(call.args, true, shown);
    check_reply_round_trip(call.args, false, shown);
  }

  // Text that is not UTF-8 (a command name, say) still makes a reply that parses.
  const hull::IpcReply reply = hull::make_ipc_reply({false, nlohmann::json(std::string(path))});
  FUZZ_CHECK(
      !nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false).is_discarded(),
      shown);
  return 0;
}
