// Reading a plug-in call's arguments. Input: a key on the first line, the call's JSON body after
// it (raw bytes when the body is not JSON). Every accessor agrees with a plain reading of the
// JSON, every refusal names the key and the command, and the value text in a refusal reads
// back as the value.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "plugin_args.hpp"

namespace {

constexpr std::string_view kCommand = "open_url";

void check_refusal(const hull::Error& error, std::string_view key, const std::string& shown) {
  const std::string start =
      "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) + "`: ";
  FUZZ_CHECK(error.message.starts_with(start), shown + ": " + error.message);
}

// A float in a refusal ("floating point `2.5`") is the shortest positional text that reads back
// as the same number, and never looks like an integer.
void check_float_text(const nlohmann::json& value, const std::string& shown) {
  if (!value.is_number_float()) return;
  const std::string text = hull::describe_value(value);
  // Whole numbers past the 64-bit integers are named integers, in the form the page wrote them;
  // the reading back still holds.
  const double number_value = value.get<double>();
  if (std::isfinite(number_value) && std::floor(number_value) == number_value &&
      (number_value >= 18446744073709551616.0 || number_value <= -9223372036854775808.0)) {
    const std::string integer = "integer `";
    FUZZ_CHECK(text.starts_with(integer) && text.ends_with("`"), shown + ": " + text);
    const std::string digits = text.substr(integer.size(), text.size() - integer.size() - 1);
    FUZZ_CHECK(std::strtod(digits.c_str(), nullptr) == number_value, shown + ": " + text);
    return;
  }
  const std::string prefix = "floating point `";
  FUZZ_CHECK(text.starts_with(prefix) && text.ends_with("`"), shown + ": " + text);
  const std::string number = text.substr(prefix.size(), text.size() - prefix.size() - 1);
  FUZZ_CHECK(
      number.find_first_of("eE") == std::string::npos && number.find('.') != std::string::npos,
      shown + ": " + text);
  FUZZ_CHECK(std::strtod(number.c_str(), nullptr) == value.get<double>(), shown + ": " + text);
}

void check_key(const hull::InvokeBody& body, std::string_view key, const std::string& shown) {
  const hull::PluginArgs args(kCommand, body);
  const auto* json = std::get_if<nlohmann::json>(&body);
  const bool object = json && json->is_object();
  const nlohmann::json* present = object && json->contains(key) ? &json->at(key) : nullptr;

  const nlohmann::json* found = args.find(key);
  FUZZ_CHECK(found == (present && !present->is_null() ? present : nullptr), shown);

  const auto text = args.string(key);
  FUZZ_CHECK(text.ok() == (present && present->is_string()), shown);
  if (text) FUZZ_CHECK(text.value() == present->get<std::string>(), shown);
  if (!text) check_refusal(text.error(), key, shown);

  const auto optional = args.optional_string(key);
  const bool absent = json && (!present || present->is_null());
  FUZZ_CHECK(optional.ok() == (absent || text.ok()), shown);
  if (optional) FUZZ_CHECK(optional.value().has_value() == !absent, shown);

  const auto list = args.strings(key);
  bool all_strings = present && present->is_array();
  if (all_strings) {
    for (const auto& item : *present) all_strings = all_strings && item.is_string();
  }
  FUZZ_CHECK(list.ok() == all_strings, shown);
  if (list) FUZZ_CHECK(nlohmann::json(list.value()) == *present, shown);
  if (!list) check_refusal(list.error(), key, shown);

  const auto number = args.number(key);
  FUZZ_CHECK(number.ok() == (present && present->is_number()), shown);
  if (number) FUZZ_CHECK(number.value() == present->get<double>(), shown);

  // An id is a whole number from 0 to 2^32 - 1, however the JSON wrote it.
  const auto id = args.id(key);
  bool whole = false;
  double wanted = 0;
  if (present && present->is_number()) {
    wanted = present->is_number_float()      ? present->get<double>()
             : present->is_number_unsigned() ? static_cast<double>(present->get<std::uint64_t>())
                                             : static_cast<double>(present->get<std::int64_t>());
    whole = wanted >= 0 && wanted <= 4294967295.0 && std::trunc(wanted) == wanted;
  }
  FUZZ_CHECK(id.ok() == whole, shown);
  if (id) FUZZ_CHECK(static_cast<double>(id.value()) == wanted, shown);
  if (!id) check_refusal(id.error(), key, shown);

  const auto value = args.value(key);
  FUZZ_CHECK(value.ok() == (json != nullptr), shown);
  if (value) FUZZ_CHECK(value.value() == (found ? *found : nlohmann::json()), shown);

  if (present) check_float_text(*present, shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  const std::string shown = fuzz::quoted(input);
  const std::string key(fuzz::next_line(input));

  auto json = nlohmann::json::parse(input, nullptr, /*allow_exceptions=*/false);
  const hull::InvokeBody body =
      json.is_discarded() ? hull::InvokeBody(std::vector<std::uint8_t>(input.begin(), input.end()))
                          : hull::InvokeBody(json);
  check_key(body, key, shown);
  if (json.is_object()) {
    for (const auto& item : json.items()) check_key(body, item.key(), shown);
  }
  if (json.is_array()) {
    for (const auto& item : json) check_float_text(item, shown);
  }
  return 0;
}
