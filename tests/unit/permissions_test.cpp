// The application's permission data: the manifest table, the set resolved from the capability,
// and the decisions the shell's check makes with that set.

#include "permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hull/acl.hpp"
#include "hull/fatal.hpp"

namespace {

using Members = std::vector<std::string>;

// The table is built once, on the first call, in a function-local static, and every test then
// reads the same object. Because of this sharing, no test may change it, which is why it is
// returned as a const reference.
const hull::ManifestTable& manifests() {
  static const hull::ManifestTable table = tallvik::build_manifests();
  return table;
}

// This returns null when either the manifest key or the identifier is missing. Otherwise the
// pointer points into the shared static table, so it stays valid for the whole run.
const hull::Permission* find_permission(std::string_view manifest, std::string_view identifier) {
  const auto m = manifests().find(std::string(manifest));
  if (m == manifests().end()) return nullptr;
  const auto p = m->second.permissions.find(std::string(identifier));
  return p == m->second.permissions.end() ? nullptr : &p->second;
}

// The expected list pins the table's iteration order, which is sorted by key, so "core" comes
// before "core:app".
TEST(PermissionManifests, ElevenKeysInOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests()) keys.push_back(key);
  const std::vector<std::string> expected = {
      "core",           "core:app",  "core:event",   "core:image",  "core:menu", "core:path",
      "core:resources", "core:tray", "core:webview", "core:window", "opener"};
  EXPECT_EQ(keys, expected);
}

// Commands are counted as distinct names across the allowed and denied lists, so an allow/deny
// pair counts once. For example, core:app has 28 permissions but 14 commands. The totals are the
// sums of the rows: 325 permissions and 14+4+5+22+8+1+11+18+76+3 = 162 commands.
TEST(PermissionManifests, CountsPerManifest) {
  struct Case {
    std::string_view key;
    std::size_t permissions;
    std::size_t commands;
    std::size_t default_members;
  } const cases[] = {
      {"core", 0, 0, 9},           {"core:app", 28, 14, 7},
      {"core:event", 8, 4, 4},     {"core:image", 10, 5, 5},
      {"core:menu", 44, 22, 22},   {"core:path", 16, 8, 8},
      {"core:resources", 2, 1, 1}, {"core:tray", 22, 11, 11},
      {"core:webview", 36, 18, 4}, {"core:window", 152, 76, 26},
      {"opener", 7, 3, 3},
  };
  std::size_t all_permissions = 0;
  std::size_t all_commands = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const hull::Manifest& manifest = manifests().at(std::string(c.key));
    std::set<std::string> commands;
    for (const auto& [id, permission] : manifest.permissions) {
      commands.insert(permission.allowed_commands.begin(), permission.allowed_commands.end());
      commands.insert(permission.denied_commands.begin(), permission.denied_commands.end());
    }
    EXPECT_EQ(manifest.permissions.size(), c.permissions);
    EXPECT_EQ(commands.size(), c.commands);
    // ASSERT ends this case before default_group is dereferenced on the next line.
    ASSERT_TRUE(manifest.default_group.has_value());
    EXPECT_EQ(manifest.default_group->members.size(), c.default_members);
    all_permissions += manifest.permissions.size();
    all_commands += commands.size();
  }
  EXPECT_EQ(all_permissions, 325u);
  EXPECT_EQ(all_commands, 162u);
}

// Every command has its "allow-" and "deny-" twin, and nothing else is in the table but the one
// scope-only permission of the opener.
TEST(PermissionManifests, NamingRuleHoldsEverywhere) {
  // This counts every permission except the skipped opener scope permission, so it should reach
  // 325 - 1 = 324.
  std::size_t following = 0;
  for (const auto& [key, manifest] : manifests()) {
    for (const auto& [id, permission] : manifest.permissions) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_EQ(permission.identifier, id);
      if (key == "opener" && id == "allow-default-urls") continue;
      const bool allows = !permission.allowed_commands.empty();
      // Each of these permissions names exactly one command, in exactly one of its two lists.
      ASSERT_EQ(permission.allowed_commands.size() + permission.denied_commands.size(), 1u);
      std::string command = allows ? permission.allowed_commands[0] : permission.denied_commands[0];
      std::string suffix = command;
      // Underscores become hyphens in the identifier, so "set_title" must be held by
      // "allow-set-title" or "deny-set-title".
      for (char& ch : suffix) ch = ch == '_' ? '-' : ch;
      EXPECT_EQ(id, (allows ? "allow-" : "deny-") + suffix);
      // The twin carries the opposite prefix and must hold the same single command in the opposite
      // list.
      const hull::Permission* twin = find_permission(key, (allows ? "deny-" : "allow-") + suffix);
      ASSERT_NE(twin, nullptr);
      EXPECT_EQ(allows ? twin->denied_commands : twin->allowed_commands, Members{command});
      EXPECT_FALSE(permission.allowed_scope.has_value());
      ++following;
    }
  }
  EXPECT_EQ(following, 324u);
}

// The same identifier can exist in several manifests as separate entries, such as allow-set-title
// in core:window and core:tray or allow-new in three manifests. None of these carries a scope.
TEST(PermissionManifests, SelectedPermissions) {
  struct Case {
    std::string_view manifest;
    std::string_view identifier;
    Members allowed;
    Members denied;
  } const cases[] = {
      {"core:window", "allow-set-title", {"set_title"}, {}},
      {"core:window", "deny-set-title", {}, {"set_title"}},
      {"core:tray", "allow-set-title", {"set_title"}, {}},
      {"core:app", "allow-hull-version", {"hull_version"}, {}},
      {"core:app", "deny-hull-version", {}, {"hull_version"}},
      {"core:menu", "allow-set-as-help-menu-for-nsapp", {"set_as_help_menu_for_nsapp"}, {}},
      {"core:menu", "allow-set-as-windows-menu-for-nsapp", {"set_as_windows_menu_for_nsapp"}, {}},
      {"core:webview", "allow-internal-toggle-devtools", {"internal_toggle_devtools"}, {}},
      {"core:window", "allow-internal-toggle-maximize", {"internal_toggle_maximize"}, {}},
      {"opener", "allow-open-path", {"open_path"}, {}},
      {"opener", "deny-open-url", {}, {"open_url"}},
      {"core:image", "allow-new", {"new"}, {}},
      {"core:menu", "allow-new", {"new"}, {}},
      {"core:tray", "allow-new", {"new"}, {}},
      {"core:resources", "allow-close", {"close"}, {}},
      {"core:resources", "deny-close", {}, {"close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.manifest) + " " + std::string(c.identifier));
    const hull::Permission* permission = find_permission(c.manifest, c.identifier);
    ASSERT_NE(permission, nullptr);
    EXPECT_EQ(permission->allowed_commands, c.allowed);
    EXPECT_EQ(permission->denied_commands, c.denied);
    EXPECT_FALSE(permission->allowed_scope.has_value());
    EXPECT_FALSE(permission->denied_scope.has_value());
  }
}

TEST(PermissionManifests, AllowNewIsThreeSeparatePermissions) {
  std::vector<std::string> holders;
  for (const auto& [key, manifest] : manifests()) {
    if (manifest.permissions.count("allow-new")) holders.push_back(key);
  }
  EXPECT_EQ(holders, (std::vector<std::string>{"core:image", "core:menu", "core:tray"}));
}

TEST(PermissionManifests, ResourcesHoldsOnlyClose) {
  const hull::Manifest& resources = manifests().at("core:resources");
  std::vector<std::string> ids;
  for (const auto& [id, permission] : resources.permissions) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"allow-close", "deny-close"}));
  // The default group grants only the allow side, never the deny.
  EXPECT_EQ(resources.default_group->members, Members{"allow-close"});
}

// This permission names no command and carries only an allow scope of four objects. Each object
// has the one key "url" with a wildcard pattern per scheme.
TEST(PermissionManifests, DefaultUrlsIsScopeOnly) {
  const hull::Permission* urls = find_permission("opener", "allow-default-urls");
  ASSERT_NE(urls, nullptr);
  EXPECT_TRUE(urls->allowed_commands.empty());
  EXPECT_TRUE(urls->denied_commands.empty());
  EXPECT_FALSE(urls->denied_scope.has_value());
  ASSERT_TRUE(urls->allowed_scope.has_value());
  const std::vector<hull::ScopeValue> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(*urls->allowed_scope, expected);
  for (const hull::ScopeValue& value : *urls->allowed_scope) {
    EXPECT_TRUE(value.is_object());
    EXPECT_EQ(value.size(), 1u);
  }

  std::vector<std::string> ids;
  for (const auto& [id, permission] : manifests().at("opener").permissions) ids.push_back(id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"allow-default-urls", "allow-open-path", "allow-open-url",
                                      "allow-reveal-item-in-dir", "deny-open-path", "deny-open-url",
                                      "deny-reveal-item-in-dir"}));
}

// None of the manifests fills these optional fields, and each has no named permission sets. The
// default group is always called "default" with an empty description. "core" holds no permissions
// of its own, only a group.
TEST(PermissionManifests, AbsentAndEmptyFields) {
  for (const auto& [key, manifest] : manifests()) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(manifest.global_scope_schema.has_value());
    EXPECT_TRUE(manifest.permission_sets.empty());
    ASSERT_TRUE(manifest.default_group.has_value());
    EXPECT_EQ(manifest.default_group->identifier, "default");
    EXPECT_EQ(manifest.default_group->description, "");
    for (const auto& [id, permission] : manifest.permissions) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_FALSE(permission.version.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      EXPECT_FALSE(permission.denied_scope.has_value());
    }
  }
  EXPECT_TRUE(manifests().at("core").permissions.empty());
}

// The member lists are compared in order, not as sets. The "core" group lists the other manifests'
// groups as "<manifest>:default" instead of permission identifiers, which is why it is skipped in
// the membership check below.
TEST(PermissionManifests, DefaultGroupOrders) {
  struct Case {
    std::string_view key;
    Members members;
  } const cases[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-hull-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:menu",
       {"allow-new",
        "allow-append",
        "allow-prepend",
        "allow-insert",
        "allow-remove",
        "allow-remove-at",
        "allow-items",
        "allow-get",
        "allow-popup",
        "allow-create-default",
        "allow-set-as-app-menu",
        "allow-set-as-window-menu",
        "allow-text",
        "allow-set-text",
        "allow-is-enabled",
        "allow-set-enabled",
        "allow-set-accelerator",
        "allow-set-as-windows-menu-for-nsapp",
        "allow-set-as-help-menu-for-nsapp",
        "allow-is-checked",
        "allow-set-checked",
        "allow-set-icon"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"allow-close"}},
      {"core:tray",
       {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
        "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
        "allow-set-icon-as-template", "allow-set-show-menu-on-left-click"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window", {"allow-get-all-windows",    "allow-scale-factor",
                       "allow-inner-position",     "allow-outer-position",
                       "allow-inner-size",         "allow-outer-size",
                       "allow-is-fullscreen",      "allow-is-minimized",
                       "allow-is-maximized",       "allow-is-focused",
                       "allow-is-decorated",       "allow-is-resizable",
                       "allow-is-maximizable",     "allow-is-minimizable",
                       "allow-is-closable",        "allow-is-visible",
                       "allow-is-enabled",         "allow-title",
                       "allow-current-monitor",    "allow-primary-monitor",
                       "allow-monitor-from-point", "allow-available-monitors",
                       "allow-cursor-position",    "allow-theme",
                       "allow-is-always-on-top",   "allow-internal-toggle-maximize"}},
      {"opener", {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const hull::Manifest& manifest = manifests().at(std::string(c.key));
    EXPECT_EQ(manifest.default_group->members, c.members);
    // Outside "core", every member is a permission of the same manifest.
    if (c.key == "core") continue;
    for (const std::string& member : c.members) {
      EXPECT_TRUE(manifest.permissions.count(member)) << member;
    }
  }
}

// Allow-permissions left out of the default group exist in the table but are never granted. The
// core:tray row is the counter-check, a permission that is in its group.
TEST(PermissionManifests, AllowPermissionsOutsideDefaultGroupsExist) {
  struct Case {
    std::string_view manifest;
    std::string_view identifier;
    bool in_default_group;
  } const cases[] = {
      {"opener", "allow-open-path", false},  {"core:window", "allow-set-title", false},
      {"core:window", "allow-close", false}, {"core:webview", "allow-print", false},
      {"core:app", "allow-app-hide", false}, {"core:tray", "allow-set-title", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.manifest) + " " + std::string(c.identifier));
    EXPECT_NE(find_permission(c.manifest, c.identifier), nullptr);
    const Members& members = manifests().at(std::string(c.manifest)).default_group->members;
    // The string_view identifier is compared with each std::string member through their mixed
    // operator==.
    const bool listed = std::find(members.begin(), members.end(), c.identifier) != members.end();
    EXPECT_EQ(listed, c.in_default_group);
  }
}

// There is one key per command granted by the default groups. Each key is "plugin:", then the
// manifest key without "core:", then "|" and the command. The non-core groups hold
// 7+4+5+22+8+1+11+4+26+3 = 91 members. allow-default-urls grants no command, which leaves 90 keys,
// listed in sorted order.
const std::vector<std::string> kAllowedKeys = {
    "plugin:app|bundle_type",
    "plugin:app|hull_version",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|theme",
    "plugin:window|title",
};

// Resolving the default groups grants these keys and nothing else. There are no denials and no
// per-command scopes, and app_command_check stays false.
TEST(PermissionSet, NinetyKeysInOrder) {
  const hull::ResolvedPermissions set = tallvik::resolve_permissions(manifests());
  std::vector<std::string> keys;
  for (const auto& [key, grants] : set.allowed_commands) keys.push_back(key);
  EXPECT_EQ(keys, kAllowedKeys);
  EXPECT_TRUE(set.denied_commands.empty());
  EXPECT_TRUE(set.command_scopes.empty());
  EXPECT_FALSE(set.app_command_check);
}

// Every grant is unscoped and limited to the window pattern "main". It has no webview restriction
// and is for a local origin.
TEST(PermissionSet, OneLocalMainWindowGrantPerKey) {
  const hull::ResolvedPermissions set = tallvik::resolve_permissions(manifests());
  for (const auto& [key, grants] : set.allowed_commands) {
    SCOPED_TRACE(key);
    ASSERT_EQ(grants.size(), 1u);
    const hull::CommandGrant& grant = grants[0];
    EXPECT_FALSE(grant.scope_id.has_value());
    ASSERT_EQ(grant.windows.size(), 1u);
    EXPECT_EQ(grant.windows[0].text(), "main");
    EXPECT_TRUE(grant.webviews.empty());
    EXPECT_EQ(grant.origin.kind, hull::Origin::Kind::Local);
  }
}

// The scope of opener's allow-default-urls lands in global_scopes under "opener", not on any
// single command's grant.
TEST(PermissionSet, OpenerGlobalScope) {
  const hull::ResolvedPermissions set = tallvik::resolve_permissions(manifests());
  ASSERT_EQ(set.global_scopes.size(), 1u);
  const auto opener = set.global_scopes.find("opener");
  ASSERT_NE(opener, set.global_scopes.end());
  const std::vector<hull::ScopeValue> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener->second.allow, expected);
  EXPECT_TRUE(opener->second.deny.empty());
}

TEST(PermissionSet, AuthorityCarriesTableAndSet) {
  const hull::Authority authority = tallvik::build_authority();
  // 11 is the manifest count from the key test, and 90 matches kAllowedKeys.
  EXPECT_EQ(authority.manifests().size(), 11u);
  EXPECT_EQ(authority.permissions().allowed_commands.size(), 90u);
}

TEST(PermissionSet, MalformedWindowPatternEndsTheBuild) {
  // The second argument is the capability's window pattern. An unclosed "[" is reported at byte 2,
  // the zero-based index of "[" in "ma[in". The message is generic, and the details are kept in
  // detail().
  try {
    (void)tallvik::resolve_permissions(manifests(), "ma[in");
    FAIL() << "a malformed pattern was accepted";
  } catch (const hull::Failure& failure) {
    EXPECT_EQ(failure.message(), "an unexpected error occurred");
    EXPECT_EQ(failure.detail(), "invalid pattern \"ma[in\": unclosed \"[\" at byte 2");
  }
  // A trailing backslash with nothing to escape is rejected the same way, through build_authority.
  EXPECT_THROW((void)tallvik::build_authority("main\\"), hull::Failure);
}

TEST(PermissionSet, WindowPatternIsTheCapabilitys) {
  // With the pattern "main*", "main2" matches, but matching is case-sensitive, so "Main" is
  // refused.
  const hull::Authority authority = tallvik::build_authority("main*");
  const hull::Origin local;
  EXPECT_TRUE(authority.resolve_access("plugin:window|title", "main2", "main2", local));
  EXPECT_FALSE(authority.resolve_access("plugin:window|title", "Main", "Main", local));
}

// The expansion rules on a small table of their own: references to other groups (a named group
// too), denials, a permission with both commands and a scope, and groups that refer to each other
// in a circle.
TEST(PermissionSet, ExpansionRules) {
  // This builds a permission that allows one command and holds no scope.
  const auto allow = [](std::string id, std::string command) {
    hull::Permission p;
    p.identifier = std::move(id);
    p.allowed_commands = {std::move(command)};
    return p;
  };
  // Every group built here is named "default" with an empty description, like the real manifests.
  const auto group = [](Members members) {
    return hull::PermissionGroup{"default", "", std::move(members)};
  };
  hull::ManifestTable table;
  // Other manifests' groups are named as "<manifest>:<group>".
  table["core"].default_group = group({"core:fs:default", "opener:default"});
  hull::Manifest& fs = table["core:fs"];
  fs.permissions["allow-read"] = allow("allow-read", "read");
  hull::Permission deny_write;
  deny_write.identifier = "deny-write";
  deny_write.denied_commands = {"write"};
  fs.permissions["deny-write"] = deny_write;
  hull::Permission scoped = allow("allow-list-home", "list");
  scoped.allowed_scope = std::vector<hull::ScopeValue>{{{"path", "$HOME/*"}}};
  scoped.denied_scope = std::vector<hull::ScopeValue>{{{"path", "$HOME/.ssh"}}};
  fs.permissions["allow-list-home"] = scoped;
  // The named set "read-only" is reached as "core:fs:read-only" and grants allow-read a second
  // time. The check below still expects one grant per key.
  fs.permission_sets["read-only"] = hull::PermissionGroup{"read-only", "", {"allow-read"}};
  fs.default_group = group({"allow-read", "deny-write", "allow-list-home", "core:fs:read-only"});
  // The opener group refers back to "core:default", which refers to "opener:default" again, so
  // expansion must stop on this circle.
  table["opener"].default_group = group({"allow-open", "core:default"});
  table["opener"].permissions["allow-open"] = allow("allow-open", "open");

  // "core:fs" becomes "plugin:fs|..." and "opener" stays "plugin:opener|...". deny-write goes to
  // denied_commands instead of allowed_commands.
  const hull::ResolvedPermissions set = tallvik::resolve_permissions(table);
  std::vector<std::string> allowed;
  for (const auto& [key, grants] : set.allowed_commands) {
    allowed.push_back(key);
    EXPECT_EQ(grants.size(), 1u) << key;
  }
  EXPECT_EQ(allowed,
            (std::vector<std::string>{"plugin:fs|list", "plugin:fs|read", "plugin:opener|open"}));
  ASSERT_EQ(set.denied_commands.size(), 1u);
  EXPECT_TRUE(set.denied_commands.count("plugin:fs|write"));
  const auto& list_grant = set.allowed_commands.at("plugin:fs|list")[0];
  // The scoped permission's grant carries a scope_id into command_scopes. The scope there holds
  // both its allow values and its deny values, and none of it reaches global_scopes.
  ASSERT_TRUE(list_grant.scope_id.has_value());
  const hull::Scope& scope = set.command_scopes.at(*list_grant.scope_id);
  EXPECT_EQ(scope.allow, (std::vector<hull::ScopeValue>{{{"path", "$HOME/*"}}}));
  EXPECT_EQ(scope.deny, (std::vector<hull::ScopeValue>{{{"path", "$HOME/.ssh"}}}));
  EXPECT_TRUE(set.global_scopes.empty());

  // A member naming nothing in the table is a broken build, not a silently smaller set.
  table["core:fs"].default_group->members.push_back("allow-missing");
  EXPECT_THROW((void)tallvik::resolve_permissions(table), hull::Failure);
}

// One call to the check: the command key, the labels of the calling window and webview, and the
// origin of the page.
struct CheckCase {
  std::string_view command;
  std::string_view window;
  std::string_view webview;
  hull::Origin origin;
  std::string_view refusal;  // empty when the call passes
};

// The webview label does not matter here ("some-webview" passes). The window must equal "main"
// exactly, and a remote origin is refused. Unknown, incomplete, over-long and miscased keys all
// get the same refusal text.
TEST(PermissionCheck, DecisionsOfTheResolvedSet) {
  const hull::Authority authority = tallvik::build_authority();
  const hull::Origin local{hull::Origin::Kind::Local, {}};
  const hull::Origin remote{hull::Origin::Kind::Remote, "https://example.com/index.html"};
  const CheckCase cases[] = {
      {"plugin:window|title", "main", "main", local, ""},
      {"plugin:app|hull_version", "main", "main", local, ""},
      {"plugin:opener|open_url", "main", "main", local, ""},
      {"plugin:opener|reveal_item_in_dir", "main", "main", local, ""},
      {"plugin:window|title", "main", "some-webview", local, ""},
      {"plugin:window|set_title", "main", "main", local,
       "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:opener|open_path", "main", "main", local,
       "Command plugin:opener|open_path not allowed by ACL"},
      {"plugin:nosuch|title", "main", "main", local,
       "Command plugin:nosuch|title not allowed by ACL"},
      {"plugin:window", "main", "main", local, "Command plugin:window not allowed by ACL"},
      {"plugin:window|title|x", "main", "main", local,
       "Command plugin:window|title|x not allowed by ACL"},
      {"plugin:Window|title", "main", "main", local,
       "Command plugin:Window|title not allowed by ACL"},
      {"plugin:window|title", "Main", "main", local,
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "main2", "main", local,
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "other", "main", local,
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|title", "main", "main", remote,
       "Command plugin:window|title not allowed by ACL"},
      {"plugin:app|app_hide", "main", "main", local,
       "Command plugin:app|app_hide not allowed by ACL"},
      {"plugin:webview|print", "main", "main", local,
       "Command plugin:webview|print not allowed by ACL"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + std::string(c.window) + "/" +
                 std::string(c.webview) + " " + c.origin.url);
    // must_check is expected to be true for every key that starts with "plugin:", even malformed
    // ones, so each such key reaches resolve_access and is refused there.
    ASSERT_TRUE(authority.must_check(c.command));
    // resolve_access returns the grants it kept, or nothing when the call is refused. The refusal
    // text comes from not_allowed_message.
    const auto kept = authority.resolve_access(c.command, c.window, c.webview, c.origin);
    const std::string outcome = kept ? "" : hull::not_allowed_message(c.command);
    EXPECT_EQ(outcome, c.refusal);
    if (kept) {
      // Each key has one grant, so a passing call keeps exactly one.
      EXPECT_EQ(kept->size(), 1u);
    }
  }
  // The application's own commands and the channel fetch are never looked up.
  EXPECT_FALSE(authority.must_check("greet"));
  EXPECT_FALSE(authority.must_check(hull::kChannelFetchCommand));
}

TEST(PermissionCheck, OpenerUrlScope) {
  const hull::Authority authority = tallvik::build_authority();
  // The grants kept for open_url are what scopes_for reads. The single scope found is opener's
  // global one.
  const auto kept = authority.resolve_access("plugin:opener|open_url", "main", "main",
                                             hull::Origin{hull::Origin::Kind::Local, {}});
  ASSERT_TRUE(kept.has_value());
  const std::vector<const hull::Scope*> scopes = authority.scopes_for("opener", *kept);
  ASSERT_EQ(scopes.size(), 1u);

  struct Case {
    std::string_view url;
    std::optional<std::string_view> program;
    std::string_view refusal;  // empty when the URL may be opened
  } const cases[] = {
      {"https://example.com/faktura?id=7", std::nullopt, ""},
      {"http://example.com", std::nullopt, ""},
      {"mailto:fakturacia@example.sk", std::nullopt, ""},
      {"tel:+421212345678", std::nullopt, ""},
      {"http://", std::nullopt, ""},
      {"file:///home/user/faktura.json", std::nullopt,
       "Not allowed to open url file:///home/user/faktura.json"},
      {"ftp://example.com/a", std::nullopt, "Not allowed to open url ftp://example.com/a"},
      {"", std::nullopt, "Not allowed to open url "},
      {"https://example.com", "firefox",
       "Not allowed to open url https://example.com with firefox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string outcome = hull::url_scope_allows(scopes, c.url, c.program)
                                    ? ""
                                    : hull::url_not_allowed_message(c.url, c.program);
    EXPECT_EQ(outcome, c.refusal);
  }
}

}  // namespace
