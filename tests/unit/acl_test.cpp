// The shell's permission check: wildcard label patterns, command-name splitting, the access
// decision over a permission set, the scope a plug-in sees and the opener's URL scope.

#include "hull/acl.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "case_name.hpp"

namespace {

using hull::CommandGrant;
using hull::LabelPattern;
using hull::Origin;
using hull::ResolvedPermissions;
using hull::Scope;
using hull::ScopeValue;

// Compiles a pattern the test expects to be well formed; a compile failure is reported with the
// pattern text and the compiler's own message, so a bad table entry names itself.
LabelPattern pattern(std::string_view text) {
  auto compiled = LabelPattern::compile(text);
  EXPECT_TRUE(compiled.ok()) << text << ": " << compiled.error().message;
  return std::move(compiled).value();
}

// The table shows that a pattern must cover the whole label, case-sensitively. "*" matches any
// run, including an empty one, and "?" matches one character, so a two-byte UTF-8 letter counts
// once. Bracket classes take ranges and "!" or "^" negation, with "]" literal when first and "-"
// literal when last. A backslash makes the next character literal.
TEST(AclLabelPattern, MatchesWholeLabel) {
  struct Case {
    std::string_view pattern;
    std::string_view label;
    bool matches;
  } const cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"", "", true},
      {"", "main", false},
      {"*", "", true},
      {"*", "any/thing:at all", true},
      {"main*", "main", true},
      {"main*", "main-2", true},
      {"main*", "xmain", false},
      {"*main", "the-main", true},
      {"*main", "mainx", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"**", "x", true},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"ma?n", "maiin", false},
      {"?", "\xC3\xA9", true},  // one UTF-8 character, two bytes
      {"??", "\xC3\xA9", false},
      {"w[0-9]", "w7", true},
      {"w[0-9]", "wx", false},
      {"w[!0-9]", "wx", true},
      {"w[^0-9]", "w7", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"a\\?", "a?", true},
      {"a\\?", "ab", false},
      {"*\xFF", "ab\xFF", true},  // a stray byte is one character of its own
  };
  // Each case compiles its pattern afresh, so a failing entry reports its own pattern and label
  // without stopping the rest of the table.
  for (const Case& c : cases) {
    EXPECT_EQ(pattern(c.pattern).matches(c.label), c.matches)
        << "pattern \"" << c.pattern << "\" label \"" << c.label << "\"";
  }
}

// text() gives back the source exactly as written, brackets and wildcards included, not a
// normalised form.
TEST(AclLabelPattern, KeepsItsText) { EXPECT_EQ(pattern("ma[ij]n*").text(), "ma[ij]n*"); }

// Each message quotes the whole pattern and gives the zero-based byte offset of the offending
// character. "[]" counts as unclosed because a "]" right after "[" is a class member, the same
// rule that lets "[]]" match "]".
TEST(AclLabelPattern, RejectsMalformedPatterns) {
  struct Case {
    std::string_view pattern;
    std::string_view message;
  } const cases[] = {
      {"ma[in", "invalid pattern \"ma[in\": unclosed \"[\" at byte 2"},
      {"[", "invalid pattern \"[\": unclosed \"[\" at byte 0"},
      {"[]", "invalid pattern \"[]\": unclosed \"[\" at byte 0"},
      {"[!", "invalid pattern \"[!\": unclosed \"[\" at byte 0"},
      {"[a\\", "invalid pattern \"[a\\\": unclosed \"[\" at byte 0"},
      {"[z-a]", "invalid pattern \"[z-a]\": reversed range at byte 2"},
      {"main\\", "invalid pattern \"main\\\": \"\\\" with nothing to escape at byte 4"},
  };
  // ASSERT stops at the first case that compiles, since reading error() from a successful result
  // has no meaning here.
  for (const Case& c : cases) {
    const auto compiled = LabelPattern::compile(c.pattern);
    ASSERT_FALSE(compiled.ok()) << c.pattern;
    EXPECT_EQ(compiled.error().message, c.message);
  }
}

// Only the exact lowercase prefix "plugin:" makes a plug-in command. The plug-in name runs to the
// first "|" and the command to the next one, so "a|b|c" gives "b". A missing part comes back
// empty, and anything else gives no value at all.
TEST(AclSplitCommand, SplitsPluginAndCommand) {
  struct Case {
    std::string_view full;
    bool plugin_command;
    std::string_view plugin;
    std::string_view command;
  } const cases[] = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:window", true, "window", ""},
      {"plugin:window|", true, "window", ""},
      {"plugin:|title", true, "", "title"},
      {"plugin:a|b|c", true, "a", "b"},
      {"plugin:", true, "", ""},
      {"greet", false, "", ""},
      {"Plugin:window|title", false, "", ""},
      {"plugin", false, "", ""},
  };
  for (const Case& c : cases) {
    const auto split = hull::split_plugin_command(c.full);
    ASSERT_EQ(split.has_value(), c.plugin_command) << c.full;
    if (!split) continue;
    EXPECT_EQ(split->plugin, c.plugin) << c.full;
    EXPECT_EQ(split->command, c.command) << c.full;
  }
}

// " with <program>" is appended only when a program is given. An empty URL still keeps the space
// after "url".
TEST(AclMessages, RefusalTexts) {
  EXPECT_EQ(hull::not_allowed_message("plugin:window|set_title"),
            "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(hull::url_not_allowed_message("file:///etc/passwd", std::nullopt),
            "Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(hull::url_not_allowed_message("https://example.com", "firefox"),
            "Not allowed to open url https://example.com with firefox");
  EXPECT_EQ(hull::url_not_allowed_message("", std::nullopt), "Not allowed to open url ");
}

// Builds one grant from window and web view label patterns. The origin defaults to a
// value-initialised Origin, and the scope id is optional; a grant without one adds no command
// scope later.
CommandGrant grant(std::vector<std::string_view> windows, std::vector<std::string_view> webviews,
                   Origin origin = {}, std::optional<std::uint64_t> scope_id = std::nullopt) {
  CommandGrant g;
  g.scope_id = scope_id;
  for (auto w : windows) g.windows.push_back(pattern(w));
  for (auto w : webviews) g.webviews.push_back(pattern(w));
  g.origin = std::move(origin);
  return g;
}

// Local content carries no URL to match.
Origin local() { return {Origin::Kind::Local, {}}; }
Origin remote(std::string url) { return {Origin::Kind::Remote, std::move(url)}; }

// A set that exercises every part of the decision: label patterns on windows and web views,
// remote content, several grants of one command and a denial that beats an allowance.
hull::Authority sample_authority(bool app_command_check = false) {
  // Grants are appended per command key, and their order in each vector is the order
  // resolve_access keeps them in.
  ResolvedPermissions set;
  set.allowed_commands["plugin:window|title"].push_back(grant({"main"}, {}));
  set.allowed_commands["plugin:window|close"].push_back(grant({"tool-*"}, {"panel"}));
  set.allowed_commands["plugin:fs|read"].push_back(grant({"main"}, {}, local(), 1));
  set.allowed_commands["plugin:fs|read"].push_back(grant({"ma*"}, {}, local(), 2));
  // Scope id 3 is used only by remote content, so it never appears beside 1 and 2 for a local
  // caller.
  set.allowed_commands["plugin:fs|read"].push_back(
      grant({"main"}, {}, remote("https://docs.example.com/*"), 3));
  set.allowed_commands["plugin:fs|remove"].push_back(grant({"*"}, {}));
  // This denial carries the "main" window pattern, so it refuses the "*" allowance for window
  // "main" only.
  set.denied_commands["plugin:fs|remove"].push_back(grant({"main"}, {}));
  set.allowed_commands[std::string(hull::kChannelFetchCommand)].push_back(grant({"never"}, {}));
  // command_scopes is keyed by the grants' scope ids, while global_scopes is keyed by plug-in
  // name.
  set.command_scopes[1].allow.push_back(ScopeValue{{"path", "$HOME/*"}});
  set.command_scopes[2].deny.push_back(ScopeValue{{"path", "$HOME/.ssh/*"}});
  set.global_scopes["fs"].allow.push_back(ScopeValue{{"path", "/tmp/*"}});
  // This flag decides whether non-plug-in commands such as "greet" must pass the check; see
  // AclMustCheck.
  set.app_command_check = app_command_check;
  return hull::Authority({}, std::move(set));
}

// resolve_access gives no value on refusal, or else pointers to the grants that apply. Worked
// example: "plugin:fs|read" from window "mars", local. Grant 1 ("main") fails on the window and
// grant 2 ("ma*") matches. Grant 3 needs remote content and fails on origin, which leaves {2}.
TEST(AclResolveAccess, DecidesByKeyOriginAndLabels) {
  const hull::Authority authority = sample_authority();
  struct Case {
    std::string_view command;
    std::string_view window;
    std::string_view webview;
    Origin origin;
    std::vector<std::optional<std::uint64_t>> kept;  // scope ids of the kept grants; empty: refused
  } const cases[] = {
      {"plugin:window|title", "main", "main", local(), {std::nullopt}},
      {"plugin:window|title", "main", "anything", local(), {std::nullopt}},
      {"plugin:window|title", "Main", "main", local(), {}},
      {"plugin:window|title", "main2", "main", local(), {}},
      {"plugin:window|title", "main", "main", remote("https://example.com/"), {}},
      {"plugin:window|Title", "main", "main", local(), {}},
      {"plugin:window|title|", "main", "main", local(), {}},
      {"plugin:window", "main", "main", local(), {}},
      // A web view pattern lets a call through from any window, and a window pattern from any
      // web view.
      {"plugin:window|close", "main", "panel", local(), {std::nullopt}},
      {"plugin:window|close", "tool-7", "x", local(), {std::nullopt}},
      {"plugin:window|close", "main", "panel2", local(), {}},
      // Only the grants that apply travel with the call, in their order.
      {"plugin:fs|read", "main", "main", local(), {1, 2}},
      {"plugin:fs|read", "mars", "main", local(), {2}},
      {"plugin:fs|read", "main", "main", remote("https://docs.example.com/a/b"), {3}},
      {"plugin:fs|read", "main", "main", remote("https://evil.example.com/"), {}},
      {"plugin:fs|read", "mars", "main", remote("https://docs.example.com/a"), {}},
      // A denial applies only where its own grant does.
      {"plugin:fs|remove", "main", "main", local(), {}},
      {"plugin:fs|remove", "other", "main", local(), {std::nullopt}},
      {"plugin:nothing|read", "main", "main", local(), {}},
  };
  for (const Case& c : cases) {
    const auto kept = authority.resolve_access(c.command, c.window, c.webview, c.origin);
    SCOPED_TRACE(std::string(c.command) + " window=" + std::string(c.window) +
                 " webview=" + std::string(c.webview) + " origin=" + c.origin.url);
    // An empty expectation means refusal, which is no value at all, not an empty grant list.
    if (c.kept.empty()) {
      EXPECT_FALSE(kept.has_value());
      continue;
    }
    ASSERT_TRUE(kept.has_value());
    std::vector<std::optional<std::uint64_t>> ids;
    for (const CommandGrant* g : *kept) ids.push_back(g->scope_id);
    EXPECT_EQ(ids, c.kept);
  }
}

// The kept entries are addresses inside the authority's own permission set, not copies, so they
// are meaningful only while that authority is alive.
TEST(AclResolveAccess, KeptGrantsPointIntoTheSet) {
  const hull::Authority authority = sample_authority();
  const auto kept = authority.resolve_access("plugin:window|title", "main", "main", local());
  ASSERT_TRUE(kept && kept->size() == 1);
  EXPECT_EQ((*kept)[0], &authority.permissions().allowed_commands.at("plugin:window|title")[0]);
}

// Every command starting with "plugin:" is checked except the exact channel fetch command. Near
// misses, such as one letter short or a trailing "|", are still checked. Plain app commands, even
// "", are checked only when app_command_check is set.
TEST(AclMustCheck, ExemptsOnlyTheChannelFetch) {
  const hull::Authority unchecked_app = sample_authority(false);
  const hull::Authority checked_app = sample_authority(true);
  struct Case {
    std::string_view command;
    bool when_app_unchecked;
    bool when_app_checked;
  } const cases[] = {
      {hull::kChannelFetchCommand, false, false},
      {"plugin:__HULL__|fetch_ipc_dat", true, true},
      {"plugin:__HULL__|fetch_ipc_data|", true, true},
      {"plugin:window|title", true, true},
      {"plugin:window", true, true},
      {"greet", false, true},
      {"", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unchecked_app.must_check(c.command), c.when_app_unchecked) << c.command;
    EXPECT_EQ(checked_app.must_check(c.command), c.when_app_checked) << c.command;
  }
}

// scopes_for lists the command scopes of the kept grants' ids, in grant order, and then the
// plug-in's global scope. For "plugin:fs|read" from "main" the ids kept are 1 and 2, so the result
// is scope 1, scope 2, then global "fs".
TEST(AclScopesFor, CommandScopesThenGlobal) {
  const hull::Authority authority = sample_authority();
  const auto& set = authority.permissions();
  const auto kept = authority.resolve_access("plugin:fs|read", "main", "main", local());
  ASSERT_TRUE(kept.has_value());
  const std::vector<const Scope*> expected = {&set.command_scopes.at(1), &set.command_scopes.at(2),
                                              &set.global_scopes.at("fs")};
  EXPECT_EQ(authority.scopes_for("fs", *kept), expected);

  // A grant without a scope id contributes nothing; a plug-in without a global scope has none.
  const auto title = authority.resolve_access("plugin:window|title", "main", "main", local());
  ASSERT_TRUE(title.has_value());
  // The title grant has no scope id and "window" has no global scope, so nothing is found.
  EXPECT_TRUE(authority.scopes_for("window", *title).empty());
  EXPECT_EQ(authority.scopes_for("fs", *title),
            std::vector<const Scope*>{&set.global_scopes.at("fs")});
}

// Each URL becomes an object entry with the single key "url"; deny entries are built the same way
// as allow entries.
Scope url_scope(std::vector<std::string_view> allow, std::vector<std::string_view> deny = {}) {
  Scope scope;
  for (auto url : allow) scope.allow.push_back(ScopeValue{{"url", std::string(url)}});
  for (auto url : deny) scope.deny.push_back(ScopeValue{{"url", std::string(url)}});
  return scope;
}

TEST(AclUrlScope, DefaultUrlEntries) {
  const Scope opener = url_scope({"mailto:*", "tel:*", "http://*", "https://*"});
  const std::vector<const Scope*> scopes = {&opener};
  struct Case {
    std::string_view url;
    std::optional<std::string_view> program;
    bool allowed;
  } const cases[] = {
      {"https://example.com/path?q=1#x", std::nullopt, true},
      {"http://example.com", std::nullopt, true},
      {"mailto:someone@example.com", std::nullopt, true},
      {"tel:+421900123456", std::nullopt, true},
      {"http://", std::nullopt, true},
      {"file:///etc/passwd", std::nullopt, false},
      {"ftp://example.com/file", std::nullopt, false},
      {"", std::nullopt, false},
      {"HTTPS://example.com", std::nullopt, false},
      {"javascript:alert(1)", std::nullopt, false},
      {" https://example.com", std::nullopt, false},
      {"https://example.com", "firefox", false},
      {"mailto:someone@example.com", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hull::url_scope_allows(scopes, c.url, c.program), c.allowed)
        << c.url << (c.program ? " with " + std::string(*c.program) : "");
  }
}

TEST(AclUrlScope, ControlCharactersAreNeverInScope) {
  // Each would pass "https://*" or "mailto:*" as text; the program that opens it would see
  // something else (cut at the NUL, split at the line end).
  const Scope opener = url_scope({"mailto:*", "tel:*", "http://*", "https://*"});
  const std::vector<const Scope*> scopes = {&opener};
  using namespace std::string_view_literals;
  const std::string_view refused[] = {
      "https://example.com/\0.evil"sv,
      "https://example.com/a\0"sv,
      "\0https://example.com"sv,
      "https://example.com/\x01"sv,
      "https://example.com/\t"sv,
      "https://example.com/\n"sv,
      "mailto:a@example.com\r\nBcc: b@example.com"sv,
      "https://example.com/\x1f"sv,
      "https://example.com/\x7f"sv,
  };
  // quoted() makes the NUL and line-end bytes visible in the failure message.
  for (const std::string_view url : refused) {
    EXPECT_FALSE(hull::url_scope_allows(scopes, url, std::nullopt)) << test_support::quoted(url);
  }
  // Escaped, the same bytes are ordinary text; letters beyond ASCII are no control characters.
  for (const std::string_view url :
       {"https://example.com/%00.evil"sv, "https://example.com/%7F"sv,
        "https://example.com/\xc2\x80\xc3\xbf"sv, "https://example.com/~"sv}) {
    // A percent escape is plain text, and "\xc2\x80" is the encoding of U+0080, whose bytes are
    // not ASCII control bytes, so both pass.
    EXPECT_TRUE(hull::url_scope_allows(scopes, url, std::nullopt)) << test_support::quoted(url);
  }
}

TEST(AclUrlScope, DenyBeatsAllowAcrossScopes) {
  const Scope command = url_scope({"https://example.com/*"}, {"https://example.com/private/*"});
  const Scope global = url_scope({"https://*"}, {"https://blocked.example/*"});
  // Odd entries (no "url", a non-text value, a malformed pattern) never match.
  Scope odd;
  odd.allow = {ScopeValue{{"path", "*"}}, ScopeValue{{"url", 5}}, ScopeValue("https://*"),
               ScopeValue{{"url", "[https://*"}}};
  const std::vector<const Scope*> scopes = {&command, &global};
  EXPECT_TRUE(hull::url_scope_allows(scopes, "https://example.com/public", std::nullopt));
  EXPECT_FALSE(hull::url_scope_allows(scopes, "https://example.com/private/x", std::nullopt));
  EXPECT_FALSE(hull::url_scope_allows(scopes, "https://blocked.example/", std::nullopt));
  EXPECT_TRUE(hull::url_scope_allows(scopes, "https://other.example/", std::nullopt));
  // With no scopes there is nothing to allow, so every URL is refused.
  EXPECT_FALSE(hull::url_scope_allows({}, "https://example.com", std::nullopt));
  EXPECT_FALSE(hull::url_scope_allows({&odd}, "https://example.com", std::nullopt));
}

}  // namespace
