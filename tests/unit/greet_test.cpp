/*
 * Drives tallvik::handle_command with hand-built Invoke values and checks what the greet command
 * answers. The call helper attaches a resolver that stores the single reply in an Outcome, and it
 * records whether the handler claimed the command. greet must claim only its exact name and answer
 * each of its calls once, either with the greeting or with an argument-error text built by
 * rejection and type_error. The table covers JSON shapes, bytes payloads, bodies already marked as
 * invalid JSON, and how numbers are printed in type errors.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib.hpp"

namespace {

using nlohmann::json;

// handled is the handler's return value; reply stays empty when the resolver is never called,
// which separates a declined command from an answered one.
struct Outcome {
  bool handled = false;
  std::optional<hull::InvokeReply> reply;
};

Outcome call(std::string command, hull::InvokeBody args) {
  Outcome outcome;
  hull::Invoke invoke{std::move(command),
                      std::move(args),
                      hull::InvokeResolver([&](hull::InvokeReply r) {
                        // An ASSERT inside the lambda returns only from the lambda, so a second
                        // answer fails the test and the first reply stays in place.
                        ASSERT_FALSE(outcome.reply) << "answered twice";
                        outcome.reply = std::move(r);
                      }),
                      {}};
  outcome.handled = tallvik::handle_command(std::move(invoke));
  return outcome;
}

std::string greeting(const std::string& name) {
  return "Hello, " + name + "! You've been greeted from C++!";
}

std::string rejection(const std::string& error) {
  return "invalid args `name` for command `greet`: " + error;
}

std::string type_error(const std::string& found) {
  return rejection("invalid type: " + found + ", expected a borrowed string");
}

TEST(Greet, DecodesTheNameArgument) {
  // Any body without the exact lowercase key name gets this same missing-key text, including null,
  // arrays and plain strings.
  const std::string missing = rejection("command greet missing required key name");
  // Each row gives the argument body, whether the reply must be ok, and the text of the reply.
  // Numbers are named as the JSON wrote them: integers that fit print as integers, and whole
  // floats keep ".0". Whole numbers too large for 64 bits are called integers but printed in
  // exponent or rounded form, so 18446744073709551616 comes back as 18446744073709552000.
  const struct {
    const char* label;
    hull::InvokeBody args;
    bool ok;
    std::string text;
  } cases[] = {
      {"plain name", json{{"name", "Ana"}}, true, greeting("Ana")},
      {"empty name", json{{"name", ""}}, true, greeting("")},
      {"other keys ignored", json{{"name", "Ana"}, {"age", 7}, {"Name", 1}}, true, greeting("Ana")},
      {"text kept unchanged", json{{"name", "  Žofia \"<b>\"\n"}}, true,
       greeting("  Žofia \"<b>\"\n")},
      {"empty object", json::object(), false, missing},
      {"key differs in case", json{{"Name", "Ana"}}, false, missing},
      {"null arguments", json(nullptr), false, missing},
      {"array arguments", json::array({"Ana"}), false, missing},
      {"string arguments", json("Ana"), false, missing},
      {"bytes payload", std::vector<std::uint8_t>{'A', 'n', 'a'}, false,
       rejection("command greet expected a value for key name but the IPC call used a bytes "
                 "payload")},
      {"empty bytes payload", std::vector<std::uint8_t>{}, false,
       rejection("command greet expected a value for key name but the IPC call used a bytes "
                 "payload")},
      {"null", json{{"name", nullptr}}, false, type_error("unit value")},
      {"true", json{{"name", true}}, false, type_error("boolean `true`")},
      {"false", json{{"name", false}}, false, type_error("boolean `false`")},
      {"integer", json{{"name", 5}}, false, type_error("integer `5`")},
      {"negative integer", json{{"name", -42}}, false, type_error("integer `-42`")},
      {"largest unsigned", json::parse(R"({"name": 18446744073709551615})"), false,
       type_error("integer `18446744073709551615`")},
      {"fraction", json{{"name", 1.5}}, false, type_error("floating point `1.5`")},
      {"whole float", json::parse(R"({"name": 5.0})"), false, type_error("floating point `5.0`")},
      // Whole numbers no 64-bit integer holds, in the form JSON.stringify sent them.
      {"exponent", json::parse(R"({"name": 1e21})"), false, type_error("integer `1e+21`")},
      {"far exponent", json::parse(R"({"name": 1e300})"), false, type_error("integer `1e+300`")},
      {"negative exponent", json::parse(R"({"name": -1.5e300})"), false,
       type_error("integer `-1.5e+300`")},
      {"just past 64 bits", json::parse(R"({"name": 18446744073709551616})"), false,
       type_error("integer `18446744073709552000`")},
      {"below the signed range", json::parse(R"({"name": -9223372036854775809})"), false,
       type_error("integer `-9223372036854776000`")},
      {"large but not whole", json::parse(R"({"name": 12345.5})"), false,
       type_error("floating point `12345.5`")},
      {"not valid JSON", hull::RejectedJson{"the arguments are not valid JSON: x"}, false,
       rejection("the arguments are not valid JSON: x")},
      {"shortest digits", json::parse(R"({"name": 0.1})"), false,
       type_error("floating point `0.1`")},
      {"tiny", json::parse(R"({"name": -2.5e-7})"), false,
       type_error("floating point `-0.00000025`")},
      {"array", json{{"name", json::array({"Ana"})}}, false, type_error("sequence")},
      {"object", json{{"name", json{{"first", "Ana"}}}}, false, type_error("map")},
  };
  // Every row uses the command name "greet", so each one must be claimed and answered, whether the
  // reply is ok or an error.
  for (const auto& c : cases) {
    const auto outcome = call("greet", c.args);
    EXPECT_TRUE(outcome.handled) << c.label;
    ASSERT_TRUE(outcome.reply) << c.label;
    EXPECT_EQ(outcome.reply->ok, c.ok) << c.label;
    // The body is compared as an InvokeBody holding a JSON string, so both greetings and errors
    // must come back as JSON text, never as bytes.
    EXPECT_EQ(outcome.reply->body, hull::InvokeBody(json(c.text))) << c.label;
  }
}

TEST(Greet, DeclinesEveryOtherCommandWithoutAnswering) {
  // Matching is exact and case-sensitive: changed case, surrounding spaces, prefixes, longer names
  // and plugin-qualified names are all declined.
  for (const char* name :
       {"Greet", "GREET", "greet ", " greet", "gree", "greeting", "", "hello", "plugin:greet"}) {
    const auto outcome = call(name, json{{"name", "Ana"}});
    // A declined command must also leave the resolver uncalled.
    EXPECT_FALSE(outcome.handled) << name;
    EXPECT_FALSE(outcome.reply) << name;
  }
  // A name that only starts with "greet" up to an embedded NUL is still another command.
  const auto outcome = call(std::string("greet\0x", 7), json{{"name", "Ana"}});
  // The string has length 7 and keeps the NUL, so a comparison that stopped at the NUL would see
  // "greet".
  EXPECT_FALSE(outcome.handled);
  EXPECT_FALSE(outcome.reply);
}

TEST(Greet, TakesAVeryLongName) {
  // 4 << 20 is 4194304 characters, a 4 MiB name that must come back whole inside the greeting.
  const std::string name(4 << 20, 'a');
  const auto outcome = call("greet", json{{"name", name}});
  ASSERT_TRUE(outcome.reply);
  EXPECT_TRUE(outcome.reply->ok);
  EXPECT_EQ(std::get<json>(outcome.reply->body).get<std::string>(), greeting(name));
}

}  // namespace
