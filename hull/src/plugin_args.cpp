/*
 * Typed readers for one plug-in call's arguments. Each reader turns a key of the call body into a
 * value, or into an Error whose text names the key and the command. The constructor keeps pointers
 * to whichever alternative the body holds, so the body must outlive the reader. Every typed reader
 * goes through required(), which checks for rejected JSON, a bytes payload and a missing key
 * before any type check. The optional readers first ask find(), which treats null like absence;
 * describe_value() renders the offending value in each type message.
 */
#include "plugin_args.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace hull {

// At most one of the three pointers is set, the one for the alternative the variant holds; they
// point into `body`.
PluginArgs::PluginArgs(std::string_view command, const InvokeBody& body)
    : command_(command),
      json_(std::get_if<nlohmann::json>(&body)),
      rejected_(std::get_if<RejectedJson>(&body)),
      bytes_(std::get_if<std::vector<std::uint8_t>>(&body)) {}

Error PluginArgs::error(std::string_view key, std::string_view reason) const {
  return Error{"invalid args `" + std::string(key) + "` for command `" + command_ +
               "`: " + std::string(reason)};
}

// The reason repeats the command and key: "invalid args `url` for command `open_url`: command
// open_url missing required key url".
Error PluginArgs::missing(std::string_view key) const {
  return error(key, "command " + command_ + " missing required key " + std::string(key));
}

// A body that is not an object, or that holds bytes or rejected JSON, has no keys here, and a key
// set to null counts as absent.
const nlohmann::json* PluginArgs::find(std::string_view key) const {
  if (!json_ || !json_->is_object()) return nullptr;
  const auto found = json_->find(key);
  if (found == json_->end() || found->is_null()) return nullptr;
  return &*found;
}

// Checks run in this order: a rejected body gives its own reason for any key, then a bytes
// payload, then a non-object body or an absent key. Unlike find(), a key present with null is
// returned, so a typed reader reports it as "unit value".
Result<const nlohmann::json*> PluginArgs::required(std::string_view key) const {
  if (rejected_) return error(key, rejected_->reason);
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
  // Absence or null means nothing only when the body is JSON, and a JSON body that is not an
  // object also yields nothing. A bytes or rejected body falls through to string() and its error.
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
  // The first item that is not a string fails the whole list: ["a", 1] gives "invalid type:
  // integer `1`, expected a string".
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
  // A float counts only when it has no fraction: 3.0 is read as 3, while 3.5, NaN and negatives
  // are refused. Infinity passes this test and is stopped by the bound below.
  const bool whole = number.is_number_unsigned() ||
                     (number.is_number_integer() && number.get<std::int64_t>() >= 0) ||
                     (number.is_number_float() && number.get<double>() >= 0 &&
                      std::floor(number.get<double>()) == number.get<double>());
  // The bound is checked on the double: 4294967295 passes and 4294967296 is refused.
  if (!whole || number.get<double>() > std::numeric_limits<std::uint32_t>::max()) {
    return error(key, "invalid value: " + describe_value(number) + ", expected a u32");
  }
  return static_cast<std::uint32_t>(number.get<double>());
}

Result<bool> PluginArgs::boolean(std::string_view key) const {
  auto value = required(key);
  if (!value) return value.error();
  if (!value.value()->is_boolean()) {
    return error(key, "invalid type: " + describe_value(*value.value()) + ", expected a boolean");
  }
  return value.value()->get<bool>();
}

Result<std::optional<bool>> PluginArgs::optional_bool(std::string_view key) const {
  if (json_ && !find(key)) return std::optional<bool>();
  auto flag = boolean(key);
  if (!flag) return flag.error();
  return std::optional<bool>(flag.value());
}

Result<std::vector<std::uint8_t>> PluginArgs::bytes(std::string_view key) const {
  // A bytes payload is returned whole whatever `key` names; only a JSON body is looked up.
  if (bytes_) return *bytes_;
  auto value = required(key);
  if (!value) return value.error();
  const nlohmann::json& list = *value.value();
  if (!list.is_array()) {
    return error(key, "invalid type: " + describe_value(list) + ", expected a sequence of bytes");
  }
  std::vector<std::uint8_t> result;
  result.reserve(list.size());
  for (const auto& item : list) {
    // Floats are refused by type even when whole: 1.0 gives "invalid type: floating point `1.0`,
    // expected u8".
    if (!item.is_number_unsigned() && !item.is_number_integer()) {
      return error(key, "invalid type: " + describe_value(item) + ", expected u8");
    }
    // is_number_integer() also holds for unsigned values, so every item meets this range check;
    // 256 gives "invalid value: integer `256`, expected u8".
    if (item.is_number_integer() &&
        (item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255)) {
      return error(key, "invalid value: " + describe_value(item) + ", expected u8");
    }
    result.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return result;
}

Result<nlohmann::json> PluginArgs::value(std::string_view key) const {
  // Without a JSON body required() cannot succeed, so its error is passed on; with one, an absent
  // or null key becomes JSON null.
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
  // to_chars writes 5.0 as "5", so ".0" is added; "inf", "-inf" and "nan" contain a listed letter
  // and stay as they are.
  if (text.find_first_of(".ein") == std::string::npos) text += ".0";
  return text;
}

// The text JSON.stringify gives a number (ECMAScript's Number::toString): the shortest digits
// that read back as the value, positional up to 21 integer digits, else with an exponent.
std::string page_number_text(double value) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc{}) return std::to_string(value);
  std::string_view text(buffer, end);
  std::string sign;
  if (text.starts_with('-')) {
    sign = "-";
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  // from_chars does not accept a leading '+', so it is skipped; for 2^64 the exponent is 19.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  const int k = static_cast<int>(digits.size());
  // n is where the decimal point falls, counted from the first digit. For 2^64, k = 17 and n = 20,
  // so the digits are padded to "18446744073709552000".
  const int n = exponent + 1;
  if (k <= n && n <= 21) return sign + digits + std::string(static_cast<std::size_t>(n - k), '0');
  if (0 < n && n <= 21) return sign + digits.substr(0, n) + "." + digits.substr(n);
  if (-6 < n && n <= 0)
    return sign + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  // Everything else takes an exponent: 1e21 has n = 22 and reads "1e+21".
  std::string mantissa = digits.substr(0, 1);
  if (k > 1) mantissa += "." + digits.substr(1);
  return sign + mantissa + "e" + (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
}

// A whole number at or past the ends of the 64-bit integers, which the parser keeps as a double
// (-2^63 itself arrives so only when the page sent a number below it, rounded).
bool whole_beyond_64_bits(double value) {
  // isfinite keeps infinities and NaN out, so they are still written by float_text.
  return std::isfinite(value) && std::floor(value) == value &&
         (value >= 18446744073709551616.0 || value <= -9223372036854775808.0);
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
      // Written out in full such a number would run to hundreds of digits; the page sent it in
      // JSON.stringify's form, and that is the form its developer recognises.
      if (whole_beyond_64_bits(value.get<double>())) {
        return "integer `" + page_number_text(value.get<double>()) + "`";
      }
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Type::string:
      // dump() writes the string quoted and JSON-escaped, so abc appears as string "abc".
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
