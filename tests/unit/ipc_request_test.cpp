/*
 * Tests the IPC request path. parse_ipc_request takes the URL path and a body whose first four
 * lines are the invoke key, the callback id, the error id and the media type, followed by the
 * payload. It checks the key against the run's key before anything else. The command comes from
 * the percent-decoded path, and the payload becomes JSON, raw bytes or a RejectedJson reason for
 * the command to report. make_ipc_reply, make_ipc_refusal and make_ipc_preflight build the HTTP
 * answers, and generate_invoke_key makes keys. Call builds bodies with one field changed or lines
 * cut off, so each rule can be broken on its own.
 */
#include "ipc_request.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace {

using nlohmann::json;

// A 32-character lowercase hex key, the same shape generate_invoke_key produces; every parse here
// expects it.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

// The fields the bridge puts in front of a call's payload, one per line.
struct Call {
  std::string key{kKey};
  std::string callback = "17";
  std::string error = "18";
  std::string media_type = "application/json";
  // body writes the fields in the order key, callback, error, media type, so lines = 2 keeps only
  // the key and the callback.
  int lines = 4;  // how many of the four fields are written

  // Takes a pointer to a member, so one helper can replace any of the four fields; it returns
  // *this for chaining.
  Call& with(std::string Call::*field, std::string value) {
    this->*field = std::move(value);
    return *this;
  }
  Call& first(int count) {
    lines = count;
    return *this;
  }
  // Each written field ends with a newline and the payload follows unchanged, so newlines inside a
  // payload must not be read as field lines.
  std::string body(std::string_view payload) const {
    const std::string* fields[] = {&key, &callback, &error, &media_type};
    std::string out;
    for (int i = 0; i < lines; ++i) out += *fields[i] + "\n";
    return out + std::string(payload);
  }
};

std::vector<std::uint8_t> bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The expected key is always kKey, so changing Call::key is how a wrong key is produced.
hull::Result<hull::IpcRequest> parse(const Call& call, std::string_view payload,
                                     std::string_view path = "/greet") {
  const auto data = bytes(call.body(payload));
  return hull::parse_ipc_request(path, data, kKey);
}

// Header names compare case-insensitively, as in HTTP, so header_value lowers both sides.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string header_value(const hull::IpcReply& reply, std::string_view name) {
  for (const auto& [key, value] : reply.headers) {
    if (lower(key) == lower(name)) return value;
  }
  // The "<absent>" marker lets a test assert that a header is missing with a plain string
  // comparison.
  return "<absent>";
}

TEST(IpcRequest, ReadsAJsonCall) {
  const auto request = parse(Call{}, R"({"name":"Ana","n":[1,2]})");
  ASSERT_TRUE(request) << request.error().message;
  EXPECT_EQ(request.value().command, "greet");
  // The id lines are read as decimal numbers: "17" and "18" from Call's defaults.
  EXPECT_EQ(request.value().callback, 17u);
  EXPECT_EQ(request.value().error, 18u);
  EXPECT_EQ(request.value().args, hull::InvokeBody(json{{"name", "Ana"}, {"n", {1, 2}}}));
}

TEST(IpcRequest, RefusesEveryBadRequest) {
  using C = Call;
  // Each row breaks one rule while the rest of the call stays valid, and the parse must fail with
  // a non-empty message.
  const struct {
    const char* label;
    Call call;
    const char* payload;
    const char* path;
  } cases[] = {
      {"wrong key", C{}.with(&C::key, "0123456789abcdef0123456789abcdee"), "{}", "/greet"},
      {"key prefix", C{}.with(&C::key, std::string(kKey.substr(0, 31))), "{}", "/greet"},
      {"key too long", C{}.with(&C::key, std::string(kKey) + "0"), "{}", "/greet"},
      {"key in other case", C{}.with(&C::key, "0123456789ABCDEF0123456789ABCDEF"), "{}", "/greet"},
      {"key with a space", C{}.with(&C::key, std::string(kKey) + " "), "{}", "/greet"},
      {"empty key", C{}.with(&C::key, ""), "{}", "/greet"},
      {"no line at all", C{}.first(0), "{}", "/greet"},
      {"missing callback", C{}.first(1), "", "/greet"},
      {"missing error id", C{}.first(2), "", "/greet"},
      {"missing media type", C{}.first(3), "", "/greet"},
      {"negative id", C{}.with(&C::callback, "-1"), "{}", "/greet"},
      {"signed id", C{}.with(&C::callback, "+1"), "{}", "/greet"},
      {"id past 32 bits", C{}.with(&C::error, "4294967296"), "{}", "/greet"},
      {"id with junk", C{}.with(&C::error, "18x"), "{}", "/greet"},
      {"empty id", C{}.with(&C::error, ""), "{}", "/greet"},
      {"fraction id", C{}.with(&C::callback, "1.5"), "{}", "/greet"},
      {"unknown media type", C{}.with(&C::media_type, "text/plain"), "{}", "/greet"},
      {"empty media type", C{}.with(&C::media_type, ""), "{}", "/greet"},
      {"no command", C{}, "{}", "/"},
      {"no command before query", C{}, "{}", "/?greet"},
  };
  // Ids must be unsigned decimals that fit in 32 bits: 4294967296 is 2^32, one past the largest,
  // and signs, fractions, trailing letters and empty lines are refused. The key must match exactly
  // in length and case, and a missing path command fails even when a query follows.
  for (const auto& c : cases) {
    const auto request = parse(c.call, c.payload, c.path);
    ASSERT_FALSE(request) << c.label;
    EXPECT_FALSE(request.error().message.empty()) << c.label;
  }
}

TEST(IpcRequest, KeyCheckComesFirstAndStandsAlone) {
  // A forged call with everything else wrong is reported as a key failure: nothing else of it is
  // looked at.
  const auto forged = Call{}
                          .with(&Call::key, "guess")
                          .with(&Call::callback, "x")
                          .with(&Call::media_type, "text/html");
  // The payload is not JSON either, so the key message shows that the key was checked before the
  // payload was read.
  const auto request = parse(forged, "not json");
  ASSERT_FALSE(request);
  EXPECT_NE(request.error().message.find("key"), std::string::npos) << request.error().message;
  // So is a body that is nothing but a payload, as a page would send it without the bridge.
  const auto bare = hull::parse_ipc_request("/greet", bytes(R"({"name":"Ana"})"), kKey);
  ASSERT_FALSE(bare);
  EXPECT_NE(bare.error().message.find("key"), std::string::npos) << bare.error().message;

  EXPECT_TRUE(hull::has_valid_invoke_key(kKey, kKey));
  EXPECT_FALSE(hull::has_valid_invoke_key("guess", kKey));
  EXPECT_FALSE(hull::has_valid_invoke_key("", kKey));
  // A run without a key accepts nothing, not even an empty one.
  EXPECT_FALSE(hull::has_valid_invoke_key("", ""));
}

TEST(IpcRequest, ReadsThePayloadByItsMediaType) {
  // Twelve bytes including a NUL, 0xff and 0x80, so the octet-stream case shows that bytes which
  // are invalid as text pass through untouched.
  const std::string raw("\x00\xff{not json\x80", 12);
  // Media type matching ignores case and parameters such as charset, and an empty JSON body reads
  // as null.
  const struct {
    const char* label;
    const char* content_type;
    std::string body;
    hull::InvokeBody expected;
  } cases[] = {
      {"empty JSON body is null", "application/json", "", json(nullptr)},
      {"JSON with charset", "application/json; charset=UTF-8", "[1,\"a\"]", json::array({1, "a"})},
      {"media type in other case", "Application/JSON", "true", json(true)},
      {"lines inside the payload", "application/json", "[\"a\\nb\",\n1]", json::array({"a\nb", 1})},
      {"JSON string", "application/json", "\"\\u017dofia\"", json("Žofia")},
      {"bytes kept as they are", "application/octet-stream", raw, bytes(raw)},
      {"empty bytes", "application/octet-stream", "", std::vector<std::uint8_t>{}},
  };
  for (const auto& c : cases) {
    const auto request = parse(Call{}.with(&Call::media_type, c.content_type), c.body);
    ASSERT_TRUE(request) << c.label << ": " << request.error().message;
    EXPECT_EQ(request.value().args, c.expected) << c.label;
  }
}

TEST(IpcRequest, BodiesThatAreNotJsonStillReachTheCommand) {
  // The page's JSON.stringify lets a lone surrogate through; the command then answers with an
  // argument error that says what is wrong and where, instead of the call being refused.
  const struct {
    const char* label;
    std::string body;
    std::string reason;
  } cases[] = {
      {"lone surrogate", R"({"name":"\ud800"})",
       "the arguments are not valid JSON: invalid string: surrogate U+D800..U+DBFF must be "
       "followed by U+DC00..U+DFFF at line 1, column 16"},
      {"cut off", "{\"name\":",
       "the arguments are not valid JSON: unexpected end of input; "
       "expected '[', '{', or a literal at line 1, column 9"},
      {"trailing garbage", "{} {}", ""},
      {"invalid UTF-8", "\"\xff\"", ""},
  };
  // The parse itself succeeds; the args hold a RejectedJson whose reason starts with a fixed
  // prefix and, where a row gives one, equals the full parser message with line and column.
  for (const auto& c : cases) {
    const auto request = parse(Call{}, c.body);
    ASSERT_TRUE(request) << c.label << ": " << request.error().message;
    const auto* rejected = std::get_if<hull::RejectedJson>(&request.value().args);
    ASSERT_TRUE(rejected) << c.label;
    EXPECT_TRUE(rejected->reason.starts_with("the arguments are not valid JSON: ")) << c.label;
    // Rows with an empty reason check only the prefix.
    if (!c.reason.empty()) {
      EXPECT_EQ(rejected->reason, c.reason) << c.label;
    }
    // Nothing of the page's text comes back in the reason.
    EXPECT_EQ(rejected->reason.find("last read"), std::string::npos) << c.label;
  }
}

TEST(IpcRequest, TakesALargeBody) {
  // 8 << 20 is 8388608 bytes; the i*131+7 pattern varies from byte to byte, so a shifted or
  // truncated copy would not compare equal.
  std::vector<std::uint8_t> big(8 << 20);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // The four header lines come from Call with an empty payload, and the binary data is then
  // appended directly.
  auto body = bytes(Call{}.with(&Call::media_type, "application/octet-stream").body(""));
  body.insert(body.end(), big.begin(), big.end());
  // The path names a command the tests never define, so the parser does not check the command's
  // name against anything.
  const auto request = hull::parse_ipc_request("/upload", body, kKey);
  ASSERT_TRUE(request) << request.error().message;
  EXPECT_EQ(request.value().args, hull::InvokeBody(big));

  const std::string text(8 << 20, 'x');
  // An 8 MiB string inside JSON must also come through parsing intact.
  const auto as_json = parse(Call{}, json{{"name", text}}.dump());
  ASSERT_TRUE(as_json) << as_json.error().message;
  EXPECT_EQ(std::get<json>(as_json.value().args)["name"], text);
}

TEST(IpcRequest, DecodesTheCommandName) {
  const struct {
    const char* path;
    const char* command;
  } cases[] = {
      {"/greet", "greet"},
      {"/plugin%3Awindow%7Ctitle", "plugin:window|title"},
      {"/plugin%3aopener%7copen_url", "plugin:opener|open_url"},
      {"/greet?x=1", "greet"},
      {"/greet#frag", "greet"},
      {"/Greet", "Greet"},
      {"/%C5%BEofia%20x", "žofia x"},
      {"/a%2Fb", "a/b"},
  };
  // The path is cut at "?" or "#" and then percent-decoded, with hex digits in either case. The
  // name's case is kept, and "%2F" yields a slash inside the name.
  for (const auto& c : cases) {
    const auto request = parse(Call{}, "{}", c.path);
    ASSERT_TRUE(request) << c.path << ": " << request.error().message;
    EXPECT_EQ(request.value().command, c.command) << c.path;
  }
}

TEST(IpcRequest, RepliesWithTheOutcomeInAHeader) {
  // Each row gives a reply and the header, content type and body it must produce. In the last row,
  // "\xEF\xBF\xBD" is U+FFFD, the replacement character, in UTF-8.
  const struct {
    const char* label;
    hull::InvokeReply reply;
    const char* verdict;
    const char* content_type;
    std::string body;
  } cases[] = {
      {"ok JSON",
       {true, json("Hello, \"Ana\"!\n")},
       "ok",
       "application/json",
       R"("Hello, \"Ana\"!\n")"},
      {"error JSON",
       {false, json("Command Greet not found")},
       "error",
       "application/json",
       R"("Command Greet not found")"},
      {"null", {true, json(nullptr)}, "ok", "application/json", "null"},
      {"object", {true, json{{"a", 1}}}, "ok", "application/json", R"({"a":1})"},
      {"ok bytes",
       {true, std::vector<std::uint8_t>{0, 1, 255}},
       "ok",
       "application/octet-stream",
       std::string("\x00\x01\xff", 3)},
      {"error bytes",
       {false, std::vector<std::uint8_t>{'e'}},
       "error",
       "application/octet-stream",
       "e"},
      // A command's bad text must not break the reply; the bad byte is replaced.
      {"invalid UTF-8",
       {true, json(std::string("a\xff"))},
       "ok",
       "application/json",
       "\"a\xEF\xBF\xBD\""},
  };
  // The verdict travels in the Hull-Response header while the status stays 200 for both ok and
  // error; JSON bodies are written compactly and bytes are sent as they are.
  for (const auto& c : cases) {
    const auto reply = hull::make_ipc_reply(c.reply);
    EXPECT_EQ(reply.status, 200) << c.label;
    EXPECT_EQ(header_value(reply, "Hull-Response"), c.verdict) << c.label;
    EXPECT_EQ(reply.content_type, c.content_type) << c.label;
    EXPECT_EQ(std::string(reply.body.begin(), reply.body.end()), c.body) << c.label;
  }
}

TEST(IpcRequest, RefusalAndPreflightCarryNoAnswer) {
  // A refused call gets 403 with no body and no verdict header, unlike a command error, which is a
  // 200 with an "error" verdict.
  const auto refusal = hull::make_ipc_refusal();
  EXPECT_EQ(refusal.status, 403);
  EXPECT_TRUE(refusal.body.empty());
  EXPECT_EQ(header_value(refusal, "Hull-Response"), "<absent>");

  // The preflight answer is 204 and lists the allowed methods and the request headers a call may
  // carry, cached for 600 seconds.
  const auto preflight = hull::make_ipc_preflight();
  EXPECT_EQ(preflight.status, 204);
  EXPECT_TRUE(preflight.body.empty());
  EXPECT_EQ(header_value(preflight, "Hull-Response"), "<absent>");
  EXPECT_EQ(header_value(preflight, "Access-Control-Allow-Methods"), "POST, OPTIONS");
  EXPECT_EQ(header_value(preflight, "Access-Control-Allow-Headers"),
            "Content-Type, Hull-Callback, Hull-Error, Hull-Invoke-Key");
  EXPECT_EQ(header_value(preflight, "Access-Control-Max-Age"), "600");
}

TEST(IpcRequest, GeneratesFreshHexKeys) {
  std::set<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    const auto key = hull::generate_invoke_key();
    // 32 hex characters carry 16 bytes' worth of key.
    ASSERT_EQ(key.size(), 32u);
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](char c) {
      return std::isdigit(c) || (c >= 'a' && c <= 'f');
    })) << key;
    keys.insert(key);
  }
  // All 64 keys must differ.
  EXPECT_EQ(keys.size(), 64u);
}

}  // namespace
