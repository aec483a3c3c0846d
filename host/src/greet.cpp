#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "hull/result.hpp"
#include "lib.hpp"

namespace tallvik {
namespace {

constexpr std::string_view kGreet = "greet";
constexpr std::string_view kNameKey = "name";

// Shortest text that reads back as the same double, always in positional notation and with a
// decimal point, so a whole float (5.0) never looks like the integer it is not.
std::string float_text(double value) {
  char buffer[512];  // positional notation of any double fits (DBL_MAX has 309 digits)
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc{}) return std::to_string(value);
  std::string text(buffer, end);
  if (text.find_first_of(".ein") == std::string::npos) text += ".0";
  return text;
}

// How an unexpected value is named in a type error, as the page's developer reads it.
std::string describe(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "unit value";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::string:  // not reached: a string is what the caller asked for
      return "string";
    case Type::binary:
      return "byte array";
    case Type::discarded:
      break;
  }
  return "unit value";
}

// The `name` argument, or the reason it cannot be read; the checks run in the order the page's
// developer is told about them.
hull::Result<std::string> read_name(const hull::InvokeBody& args) {
  const std::string command(kGreet);
  const std::string key(kNameKey);
  const auto* json = std::get_if<nlohmann::json>(&args);
  if (json == nullptr) {
    return hull::Error{"command " + command + " expected a value for key " + key +
                       " but the IPC call used a bytes payload"};
  }
  if (!json->is_object() || !json->contains(key)) {
    return hull::Error{"command " + command + " missing required key " + key};
  }
  const auto& value = (*json)[key];
  if (!value.is_string()) {
    return hull::Error{"invalid type: " + describe(value) + ", expected a borrowed string"};
  }
  return value.get<std::string>();
}

}  // namespace

bool handle_command(hull::Invoke call) {
  if (call.command != kGreet) return false;
  const auto name = read_name(call.args);
  if (!name) {
    call.resolver.reject("invalid args `" + std::string(kNameKey) + "` for command `" +
                         std::string(kGreet) + "`: " + name.error().message);
  } else {
    call.resolver.resolve(greet(name.value()));
  }
  return true;
}

std::string greet(std::string_view name) {
  return "Hello, " + std::string(name) + "! You've been greeted from C++!";
}

}  // namespace tallvik
