#pragma once
// Reading a plug-in call's arguments. Every failure is a text for the page's developer that
// names the key and the command, e.g.
// "invalid args `url` for command `open_url`: invalid type: integer `5`, expected a string".

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hull/ipc.hpp"
#include "hull/result.hpp"

namespace hull {

class PluginArgs {
 public:
  PluginArgs(std::string_view command, const InvokeBody& body);

  Result<std::string> string(std::string_view key) const;
  // Absent or null: nothing.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::vector<std::string>> strings(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::uint32_t> id(std::string_view key) const;  // a whole number 0 ... 2^32-1
  // Absent or null: nothing.
  Result<std::optional<bool>> optional_bool(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  // A sequence of whole numbers 0 ... 255; when the call carried bytes, those bytes.
  Result<std::vector<std::uint8_t>> bytes(std::string_view key) const;
  // Any JSON value; absent is null.
  Result<nlohmann::json> value(std::string_view key) const;
  // Absent, null or missing: nothing; a value: that value.
  const nlohmann::json* find(std::string_view key) const;

  // The error text for `key` with the given reason.
  Error error(std::string_view key, std::string_view reason) const;
  // The error for a required key that is absent.
  Error missing(std::string_view key) const;

 private:
  Result<const nlohmann::json*> required(std::string_view key) const;

  std::string command_;
  const nlohmann::json* json_ = nullptr;    // null when the call carried bytes
  const RejectedJson* rejected_ = nullptr;  // set when the body was not JSON
  const std::vector<std::uint8_t>* bytes_ = nullptr;
};

}  // namespace hull
