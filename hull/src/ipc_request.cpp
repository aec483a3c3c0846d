#ifdef _WIN32
#define _CRT_RAND_S  // makes <stdlib.h> declare rand_s, the CRT's door to the system's random
                     // source
#endif

#include "ipc_request.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <limits>
#include <string>

#include "hull/fatal.hpp"
#include "request_path.hpp"

#ifdef _WIN32
#include <stdlib.h>
#else
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#endif

namespace hull {
namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kBytesType = "application/octet-stream";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Takes the next "\n"-ended line off the front of `rest`; nothing when there is no "\n".
std::optional<std::string_view> next_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

// Decimal digits only (from_chars takes no sign for an unsigned type); the value must fit 32 bits.
Result<std::uint32_t> read_id(std::string_view& rest, std::string_view name) {
  const auto line = next_line(rest);
  if (!line) return Error{"IPC request lacks the " + std::string(name)};
  const auto digits = trim(*line);
  std::uint32_t id = 0;
  const auto* end = digits.data() + digits.size();
  const auto [stop, ec] = std::from_chars(digits.data(), end, id);
  if (ec != std::errc{} || stop != end) {
    return Error{"IPC request has an invalid " + std::string(name) + ": \"" + std::string(*line) +
                 "\""};
  }
  return id;
}

// "/plugin%3Aopener%7Copen_url?x" -> "plugin:opener|open_url".
std::string command_of(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  if (path.starts_with('/')) path.remove_prefix(1);
  return percent_decode(path);
}

// "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing
// value - invalid string: ...; last read: '..." -> "invalid string: ... at line 1, column 9":
// what is wrong and where, without the parser's own numbering or an echo of the page's text.
std::string json_rejection(const nlohmann::json::parse_error& error) {
  std::string_view text = error.what();
  std::string_view where;
  if (const auto at = text.find("parse error at "); at != std::string_view::npos) {
    where = text.substr(at + 15);
    where = where.substr(0, where.find(':'));
  }
  if (const auto dash = text.find(" - "); dash != std::string_view::npos) {
    text.remove_prefix(dash + 3);
  } else if (const auto colon = text.rfind(": "); colon != std::string_view::npos) {
    text.remove_prefix(colon + 2);
  }
  text = text.substr(0, text.find("; last read"));
  std::string reason = "the arguments are not valid JSON: " + std::string(text);
  if (!where.empty()) reason += " at " + std::string(where);
  return reason;
}

Result<InvokeBody> read_payload(std::string_view media_line,
                                std::span<const std::uint8_t> payload) {
  // Parameters such as "; charset=utf-8" do not change how the payload is read.
  const auto media_type = trim(media_line.substr(0, media_line.find(';')));
  if (equals_ignoring_case(media_type, kBytesType)) {
    return InvokeBody(std::vector<std::uint8_t>(payload.begin(), payload.end()));
  }
  if (!equals_ignoring_case(media_type, kJsonType)) {
    return Error{"IPC request has an unknown media type: \"" + std::string(media_line) + "\""};
  }
  if (payload.empty()) return InvokeBody(nlohmann::json(nullptr));
  try {
    return InvokeBody(nlohmann::json::parse(payload.begin(), payload.end()));
  } catch (const nlohmann::json::parse_error& error) {
    return InvokeBody(RejectedJson{json_rejection(error)});
  }
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

bool has_valid_invoke_key(std::string_view given, std::string_view expected_key) {
  if (given.empty() || expected_key.empty()) return false;
  // Every byte of the expected key is looked at whatever the input, and the result is folded
  // without branches; only the length, which is public, can end the comparison early.
  unsigned char difference = given.size() == expected_key.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected_key.size(); ++i) {
    difference |= static_cast<unsigned char>(expected_key[i] ^ given[i % given.size()]);
  }
  return difference == 0;
}

bool starts_with_invoke_key(std::span<const std::uint8_t> body, std::string_view expected_key) {
  std::string_view rest(reinterpret_cast<const char*>(body.data()), body.size());
  const auto key = next_line(rest);
  return key && has_valid_invoke_key(*key, expected_key);
}

Result<IpcRequest> parse_ipc_request(std::string_view path, std::span<const std::uint8_t> body,
                                     std::string_view expected_key) {
  std::string_view rest(reinterpret_cast<const char*>(body.data()), body.size());
  const auto key = next_line(rest);
  if (!key) return Error{"IPC request lacks the invoke key"};
  if (!has_valid_invoke_key(*key, expected_key)) {
    return Error{"IPC request carries a wrong invoke key"};
  }
  IpcRequest request;
  request.command = command_of(path);
  if (request.command.empty()) return Error{"IPC request names no command"};
  auto callback = read_id(rest, "callback id");
  if (!callback) return callback.error();
  auto error = read_id(rest, "error id");
  if (!error) return error.error();
  const auto media_type = next_line(rest);
  if (!media_type) return Error{"IPC request lacks the media type of its payload"};
  auto args = read_payload(*media_type, body.subspan(body.size() - rest.size()));
  if (!args) return args.error();
  request.callback = callback.value();
  request.error = error.value();
  request.args = std::move(args).value();
  return request;
}

IpcReply make_ipc_reply(const InvokeReply& reply) {
  IpcReply out;
  out.status = 200;
  out.headers.emplace_back(std::string(kResponseHeader), reply.ok ? "ok" : "error");
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply.body)) {
    out.content_type = std::string(kBytesType);
    out.body = *bytes;
  } else if (const auto* rejected = std::get_if<RejectedJson>(&reply.body)) {
    out.content_type = std::string(kJsonType);
    out.body = bytes_of(nlohmann::json(rejected->reason)
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    out.content_type = std::string(kJsonType);
    // A command may hand back text that is not valid UTF-8; replacing those bytes keeps the
    // serializer from throwing inside a scheme callback.
    out.body = bytes_of(std::get<nlohmann::json>(reply.body)
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return out;
}

std::string body_too_long_message() {
  static_assert(kMaxRequestBody % (1024 * 1024) == 0);
  return "IPC request body is larger than the limit of " +
         std::to_string(kMaxRequestBody / (1024 * 1024)) + " MiB (" +
         std::to_string(kMaxRequestBody) + " bytes)";
}

IpcReply make_ipc_refusal() {
  IpcReply out;
  out.status = 403;
  out.content_type = "text/plain";
  return out;
}

IpcReply make_ipc_preflight() {
  IpcReply out;
  out.status = 204;
  out.content_type = "text/plain";
  out.headers = {
      {"Access-Control-Allow-Methods", "POST, OPTIONS"},
      {"Access-Control-Allow-Headers", "Content-Type, Hull-Callback, Hull-Error, Hull-Invoke-Key"},
      // Lets the engine reuse the preflight: one before every call cost a third of the round trip.
      {"Access-Control-Max-Age", "600"},
  };
  return out;
}

std::string generate_invoke_key() {
  unsigned char random[16];
#ifdef _WIN32
  for (std::size_t i = 0; i < sizeof random; i += 4) {
    unsigned int word = 0;
    if (rand_s(&word) != 0) fatal("the operating system's random source failed");
    for (std::size_t j = 0; j < 4; ++j) random[i + j] = static_cast<unsigned char>(word >> (8 * j));
  }
#else
  std::size_t filled = 0;
  while (filled < sizeof random) {
    const auto got = getrandom(random + filled, sizeof random - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      fatal("the operating system's random source failed", std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
#endif
  constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(2 * sizeof random);
  for (const unsigned char byte : random) {
    key += kHex[byte >> 4];
    key += kHex[byte & 0xf];
  }
  return key;
}

}  // namespace hull
