#include <string>
#include <string_view>
#include <variant>

#include "hull/result.hpp"
#include "lib.hpp"

namespace tallvik {
namespace {

constexpr std::string_view kGreet = "greet";
constexpr std::string_view kNameKey = "name";

// The `name` argument, or the reason it cannot be read; the checks run in the order the page's
// developer is told about them. The text stays in the arguments: greet only reads it.
hull::Result<std::string_view> read_name(const hull::InvokeBody& args) {
  const std::string command(kGreet);
  const std::string key(kNameKey);
  if (const auto* rejected = std::get_if<hull::RejectedJson>(&args)) {
    return hull::Error{rejected->reason};
  }
  const auto* json = std::get_if<nlohmann::json>(&args);
  if (json == nullptr) {
    return hull::Error{"command " + command + " expected a value for key " + key +
                       " but the IPC call used a bytes payload"};
  }
  const auto found = json->is_object() ? json->find(key) : json->end();
  if (found == json->end()) {
    return hull::Error{"command " + command + " missing required key " + key};
  }
  if (!found->is_string()) {
    return hull::Error{"invalid type: " + hull::describe_value(*found) +
                       ", expected a borrowed string"};
  }
  return std::string_view(found->get_ref<const std::string&>());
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
