#include "plugin_args.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace hull {

PluginArgs::PluginArgs(std::string_view command, const InvokeBody& body)
    : command_(command), json_(std::get_if<nlohmann::json>(&body)) {}

Error PluginArgs::error(std::string_view key, std::string_view reason) const {
  return Error{"invalid args `" + std::string(key) + "` for command `" + command_ +
               "`: " + std::string(reason)};
}

Error PluginArgs::missing(std::string_view key) const {
  return error(key, "command " + command_ + " missing required key " + std::string(key));
}

const nlohmann::json* PluginArgs::find(std::string_view key) const {
  if (!json_ || !json_->is_object()) return nullptr;
  const auto found = json_->find(key);
  if (found == json_->end() || found->is_null()) return nullptr;
  return &*found;
}

Result<const nlohmann::json*> PluginArgs::required(std::string_view key) const {
  if (!json_) {
    return error(key, "command " + command_ + " expected a value for key " + std::string(key) +
                          " but the IPC call used a bytes payload");
  }
  if (!json_->is_object() || !json_->contains(key)) return missing(key);
  return &json_->at(key);
}

Result<std::string> PluginArgs::string(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  if (!value.value()->is_string()) {
    return error(key, "invalid type: " + describe_value(*value.value()) + ", expected a string");
  }
  return value.value()->get<std::string>();
}

Result<std::optional<std::string>> PluginArgs::optional_string(std::string_view key) const {
  if (json_ && !find(key)) return std::optional<std::string>();
  auto text = string(key);
  if (!text) return text.error();
  return std::optional<std::string>(std::move(text).value());
}

Result<std::vector<std::string>> PluginArgs::strings(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  const nlohmann::json& list = *value.value();
  if (!list.is_array()) {
    return error(key, "invalid type: " + describe_value(list) + ", expected a sequence of strings");
  }
  std::vector<std::string> result;
  for (const auto& item : list) {
    if (!item.is_string()) {
      return error(key, "invalid type: " + describe_value(item) + ", expected a string");
    }
    result.push_back(item.get<std::string>());
  }
  return result;
}

Result<double> PluginArgs::number(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  if (!value.value()->is_number()) {
    return error(key, "invalid type: " + describe_value(*value.value()) + ", expected a number");
  }
  return value.value()->get<double>();
}

Result<std::uint32_t> PluginArgs::id(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  const nlohmann::json& number = *value.value();
  const bool whole = number.is_number_unsigned() ||
                     (number.is_number_integer() && number.get<std::int64_t>() >= 0) ||
                     (number.is_number_float() && number.get<double>() >= 0 &&
                      std::floor(number.get<double>()) == number.get<double>());
  if (!whole || number.get<double>() > std::numeric_limits<std::uint32_t>::max()) {
    return error(key, "invalid value: " + describe_value(number) + ", expected a u32");
  }
  return static_cast<std::uint32_t>(number.get<double>());
}

Result<nlohmann::json> PluginArgs::value(std::string_view key) const {
  if (!json_) return required(key).error();
  const auto* found = find(key);
  return found ? *found : nlohmann::json();
}

namespace {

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

}  // namespace

std::string describe_value(const nlohmann::json& value) {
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
    case Type::string:
      return "string " + value.dump();
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    case Type::discarded:
      break;
  }
  return "unit value";
}

}  // namespace hull
