#pragma once
// Permissions: the manifests of what each plug-in's permissions allow or deny, the resolved set
// that the shell checks every plug-in call against, and the authority that holds both.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hull/result.hpp"

namespace hull {

// null, boolean, number, text, list or key-ordered map (nlohmann::json keeps objects ordered).
using ScopeValue = nlohmann::json;

struct Permission {
  std::optional<std::uint64_t> version;
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<ScopeValue>> allowed_scope;
  std::optional<std::vector<ScopeValue>> denied_scope;
  std::optional<std::vector<std::string>> platforms;
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct Manifest {
  std::optional<PermissionGroup> default_group;
  std::optional<ScopeValue> global_scope_schema;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionGroup> permission_sets;
};

using ManifestTable = std::map<std::string, Manifest>;

// Shell-style wildcard over a whole label: "*" matches any run of characters, case-sensitive.
// "?" matches one character, "[abc]", "[a-z]" and "[!abc]" (or "[^abc]") one character of or not
// of a class, "\" makes the next character literal. Characters are UTF-8 code points; "*" and
// "?" match "/" and ":" too, so the same patterns serve for URLs.
class LabelPattern {
 public:
  // Fails when the pattern is malformed (an unclosed "[" class, a reversed range, a trailing
  // "\"); the error message names the pattern and what is wrong with it.
  static Result<LabelPattern> compile(std::string_view pattern);
  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  struct Element {
    enum class Kind : std::uint8_t { Char, AnyChar, AnyRun, Class };
    Kind kind = Kind::Char;
    bool negated = false;                               // Class: matches what is not listed
    char32_t ch = 0;                                    // Char
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Class: inclusive ranges
  };

  LabelPattern(std::string text, std::vector<Element> elements, bool literal)
      : text_(std::move(text)), elements_(std::move(elements)), literal_(literal) {}
  bool matches_elements(std::string_view label) const;

  std::string text_;
  std::vector<Element> elements_;
  bool literal_ = true;  // no wildcard at all: a plain comparison decides
};

struct Origin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Local;
  std::string url;  // the remote page's URL, or its URL pattern in a grant
};

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  Origin origin;  // Local, or Remote with a URL pattern
};

struct Scope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

struct ResolvedPermissions {
  std::map<std::string, std::vector<CommandGrant>> allowed_commands;
  std::map<std::string, std::vector<CommandGrant>> denied_commands;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope> global_scopes;
  bool app_command_check = false;
};

class Authority {
 public:
  Authority(ManifestTable manifests, ResolvedPermissions permissions)
      : manifests_(std::move(manifests)), permissions_(std::move(permissions)) {}
  Authority(Authority&&) noexcept = default;
  Authority& operator=(Authority&&) noexcept = default;
  Authority(const Authority&) = delete;
  Authority& operator=(const Authority&) = delete;

  const ManifestTable& manifests() const { return manifests_; }
  const ResolvedPermissions& permissions() const { return permissions_; }

  // Whether a call to `command` goes through resolve_access() at all: every plug-in command but
  // the shell's channel fetch, and the application's own commands only when the set says so.
  bool must_check(std::string_view command) const;

  // The grants of `command` (the full name as the page sent it) that apply to a call from the
  // given window, web view and origin; nothing when the call is refused. A denied entry that
  // applies refuses the call before the allowed entries are consulted.
  std::optional<std::vector<const CommandGrant*>> resolve_access(std::string_view command,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 const Origin& origin) const;

  // The scope a plug-in sees for a call: the command scopes named by the grants' scope ids, in
  // grant order, then the plug-in's global scope.
  std::vector<const Scope*> scopes_for(std::string_view plugin,
                                       const std::vector<const CommandGrant*>& grants) const;

 private:
  ManifestTable manifests_;
  ResolvedPermissions permissions_;
};

// The shell's own command with which the bridge scripts fetch an IPC channel's data; the only
// plug-in command the permission check lets through unexamined.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__HULL__|fetch_ipc_data";
static_assert(kChannelFetchCommand.size() == 30);

inline constexpr std::string_view kPluginCommandPrefix = "plugin:";

struct CommandName {
  std::string_view plugin;
  std::string_view command;
};

// Splits "plugin:<plugin>|<command>[|...]": the plug-in runs to the first "|", the command from
// there to the next "|" or the end (empty when there is no "|"). Nothing for names without the
// "plugin:" prefix, which are the application's own commands.
std::optional<CommandName> split_plugin_command(std::string_view full);

// The refusal a page sees for a command the permission set does not let through.
std::string not_allowed_message(std::string_view full);

// Whether the URL scopes admit opening `url` (with `program`, when one is named): a URL holding a
// control character (U+0000 to U+001F, U+007F) is refused; otherwise any matching deny entry
// refuses, else any matching allow entry admits, else refused. An entry {"url": p}
// matches when the wildcard p matches the whole URL and no program is named.
bool url_scope_allows(const std::vector<const Scope*>& scopes, std::string_view url,
                      std::optional<std::string_view> program);

// The refusal for a URL outside the scopes: "Not allowed to open url <url>[ with <program>]".
std::string url_not_allowed_message(std::string_view url, std::optional<std::string_view> program);

}  // namespace hull
