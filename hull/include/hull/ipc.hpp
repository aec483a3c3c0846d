#pragma once
// One IPC call from a page, as plug-ins and the application's command handler see it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace hull {

struct CommandGrant;

// A JSON body that the parser refused (a lone surrogate that JSON.stringify let through, cut or
// broken text): the call still reaches its command, which answers with an argument error.
struct RejectedJson {
  std::string reason;
  friend bool operator==(const RejectedJson&, const RejectedJson&) = default;
};

// Arguments are JSON, or raw bytes when the page passed an ArrayBuffer or a typed array.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>, RejectedJson>;

struct InvokeReply {
  bool ok = true;
  InvokeBody body;  // JSON, or raw bytes sent as application/octet-stream (never RejectedJson)
};

// Answers the page's pending call exactly once, from any thread; later answers are ignored.
// Copies share the call: when the last copy goes without an answer, the page's call fails as
// not answered.
class InvokeResolver {
 public:
  using Sink = std::function<void(InvokeReply)>;
  InvokeResolver() = default;
  explicit InvokeResolver(Sink sink) : shared_(std::make_shared<Shared>(std::move(sink))) {}

  void resolve(nlohmann::json value) { send({true, std::move(value)}); }
  void resolve_bytes(std::vector<std::uint8_t> bytes) { send({true, std::move(bytes)}); }
  void reject(nlohmann::json value) { send({false, std::move(value)}); }
  bool answered() const {
    if (!shared_) return true;
    std::lock_guard lock(shared_->mutex);
    return !shared_->sink;
  }

 private:
  struct Shared {
    explicit Shared(Sink s) : sink(std::move(s)) {}
    std::mutex mutex;
    Sink sink;
  };
  void send(InvokeReply reply) {
    if (!shared_) return;
    Sink sink;
    {
      std::lock_guard lock(shared_->mutex);
      sink = std::exchange(shared_->sink, nullptr);
    }
    if (sink) sink(std::move(reply));
  }
  std::shared_ptr<Shared> shared_;
};

struct Invoke {
  std::string command;
  InvokeBody args;
  InvokeResolver resolver;
  std::vector<const CommandGrant*> acl;  // grants that let a plug-in call through
};

// How a value of an unexpected type is named in an argument error: "unit value",
// "boolean `true`", "integer `5`", "floating point `1.5`" (a whole float keeps its ".0"),
// "string \"x\"", "sequence", "map".
std::string describe_value(const nlohmann::json& value);

// Handler for the application's own commands: true when it answered, false to decline.
using InvokeHandler = std::function<bool(Invoke)>;

}  // namespace hull
