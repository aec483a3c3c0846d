#pragma once
// The wire form of an IPC call: what the page's bridge script POSTs to ipc://localhost/<command>
// and what goes back to it. Portable; the platform layer only moves headers and bytes.
//
// Request: path "/" + encodeURIComponent(command); the body starts with four lines, each ended by
// "\n": the per-run invoke key, the callback id and the error id (decimal u32), and the payload's
// media type ("application/json" or "application/octet-stream"); the payload follows. The request
// carries no header of ours: reading the engine's header list costs more than the rest of a call,
// and headers the page may not send unasked would cost a preflight. Reply: status 200 with
// Hull-Response "ok" or "error" and a JSON or raw byte body.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hull/ipc.hpp"
#include "hull/result.hpp"
#include "scheme.hpp"

namespace hull {

inline constexpr std::string_view kResponseHeader = "Hull-Response";

struct IpcRequest {
  std::string command;
  InvokeBody args;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
};

// True when `given` is exactly `expected_key`. The comparison takes the same time wherever the
// first difference lies, so the page cannot learn the key byte by byte.
bool has_valid_invoke_key(std::string_view given, std::string_view expected_key);

// True when `body` begins with the line of `expected_key`, compared as above; the rest of the body
// is not looked at.
bool starts_with_invoke_key(std::span<const std::uint8_t> body, std::string_view expected_key);

// `path` is the request URL without scheme and host ("/plugin%3Aopener%7Copen_url", a query is
// ignored); `body` the whole request body. The invoke key is checked first, so a forged call
// learns nothing about the rest. An empty JSON payload stands for JSON null; a JSON payload the
// parser refuses is a RejectedJson.
Result<IpcRequest> parse_ipc_request(std::string_view path, std::span<const std::uint8_t> body,
                                     std::string_view expected_key);

// An IPC answer is a plain scheme response.
using IpcReply = SchemeResponse;

// The answer to a call that was dispatched: JSON as application/json, bytes as
// application/octet-stream, with Hull-Response telling the bridge to resolve or reject.
IpcReply make_ipc_reply(const InvokeReply& reply);

// The rejection of a call whose body is longer than kMaxRequestBody.
std::string body_too_long_message();

// For a call with a wrong or missing key: nothing that the bridge would take as an answer.
IpcReply make_ipc_refusal();

// For the CORS preflight (OPTIONS) that a page's own headers on a call trigger.
IpcReply make_ipc_preflight();

// A fresh per-run invoke key: 32 hex characters from the operating system's random source.
// Ends the process with a fatal report when that source is unavailable: a guessable key would
// open every command to any script.
std::string generate_invoke_key();

}  // namespace hull
