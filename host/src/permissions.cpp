/*
 * Turns hand-written tables into permission manifests for the core plug-ins and the opener, then
 * resolves the capability's default groups into command grants and scopes. build_manifest gives
 * each command an allow- and a deny- permission, a "default" group, and optionally a command-less
 * scope permission. Resolver follows "key:identifier" references recursively. A group is expanded
 * member by member, and a permission becomes one grant per command, bound to the window pattern
 * and a local origin. Scoped permissions with commands get numbered command scopes, and those
 * without commands fold into the plug-in's global scope.
 */
#include "permissions.hpp"

#include <set>
#include <span>
#include <string>
#include <utility>

#include "hull/fatal.hpp"

namespace tallvik {
namespace {

using Names = std::span<const std::string_view>;

// One manifest as written by hand. Every command yields an "allow-" and a "deny-" permission;
// the default group lists, in its own order, the commands whose "allow-" permission it holds,
// followed by members that are not such permissions (other manifests' default groups, the
// scope-only permission).
struct ManifestSource {
  // The manifest's key in the table; a reference names it before its last colon.
  std::string_view key;
  Names commands;
  Names default_commands;
  // Copied verbatim after the allow- identifiers. A member with a colon is later resolved as a
  // full reference, and one without as a permission of this same manifest.
  Names extra_members = {};
  // A permission that lists no command and only widens the plug-in's scope with these URLs.
  std::string_view scope_permission = {};
  // Each URL becomes a {"url": pattern} value in the scope permission's allowed_scope.
  Names scope_urls = {};
};

// "core" has no commands of its own; its default group only references the other core defaults, so
// resolving "core:default" pulls them all in.
constexpr std::string_view kCoreMembers[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

constexpr std::string_view kAppCommands[] = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "fetch_data_store_identifiers",
    "hull_version",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "version",
};
// Only these commands get an allowed grant through "core:default", so app_hide, set_app_theme and
// the rest stay ungranted.
constexpr std::string_view kAppDefault[] = {
    "version",         "name", "hull_version", "identifier", "bundle_type", "register_listener",
    "remove_listener",
};

constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kEventDefault[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kImageDefault[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view kMenuCommands[] = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
constexpr std::string_view kMenuDefault[] = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",
    "is_checked",
    "set_checked",
    "set_icon",
};

constexpr std::string_view kPathCommands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
constexpr std::string_view kPathDefault[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute",
};

// Used as both the command list and the default list, so "close" is in the resources default
// group.
constexpr std::string_view kResourcesCommands[] = {"close"};

constexpr std::string_view kTrayCommands[] = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};
constexpr std::string_view kTrayDefault[] = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_show_menu_on_left_click",
};

constexpr std::string_view kWebviewCommands[] = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
// Of the webview commands, only these four are granted by the capability.
constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "webview_position",
                                                "webview_size", "internal_toggle_devtools"};

constexpr std::string_view kWindowCommands[] = {
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
constexpr std::string_view kWindowDefault[] = {
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "internal_toggle_maximize",
};

// open_path is absent from the default list, so the capability grants no allowed entry for it.
constexpr std::string_view kOpenerCommands[] = {"open_path", "open_url", "reveal_item_in_dir"};
constexpr std::string_view kOpenerDefault[] = {"open_url", "reveal_item_in_dir"};
// Has no colon, so add_group resolves it inside the opener manifest as the scope permission named
// below.
constexpr std::string_view kOpenerExtraMembers[] = {"allow-default-urls"};
constexpr std::string_view kDefaultUrls[] = {"mailto:*", "tel:*", "http://*", "https://*"};

// The "core" entry builds an empty-command manifest whose default group is kCoreMembers. A later
// duplicate key would replace an earlier one in build_manifests.
const ManifestSource kManifests[] = {
    {"core", {}, {}, kCoreMembers},
    {"core:app", kAppCommands, kAppDefault},
    {"core:event", kEventCommands, kEventDefault},
    {"core:image", kImageCommands, kImageDefault},
    {"core:menu", kMenuCommands, kMenuDefault},
    {"core:path", kPathCommands, kPathDefault},
    {"core:resources", kResourcesCommands, kResourcesCommands},
    {"core:tray", kTrayCommands, kTrayDefault},
    {"core:webview", kWebviewCommands, kWebviewDefault},
    {"core:window", kWindowCommands, kWindowDefault},
    {"opener", kOpenerCommands, kOpenerDefault, kOpenerExtraMembers, "allow-default-urls",
     kDefaultUrls},
};

// The groups the capability grants.
constexpr std::string_view kCapabilityGroups[] = {"core:default", "opener:default"};

// The identifier of every built default group, and the identifier a reference must end with to
// expand one.
constexpr std::string_view kDefaultGroup = "default";

// Maps "set_app_theme" to "set-app-theme", giving "allow-set-app-theme" and "deny-set-app-theme".
std::string permission_suffix(std::string_view command) {
  std::string suffix(command);
  for (char& c : suffix) {
    if (c == '_') c = '-';
  }
  return suffix;
}

std::string allow_identifier(std::string_view command) {
  return "allow-" + permission_suffix(command);
}

std::string deny_identifier(std::string_view command) {
  return "deny-" + permission_suffix(command);
}

void insert_permission(hull::Manifest& manifest, hull::Permission permission) {
  // The key is copied out first so it does not refer into the permission while that is moved into
  // the map. A repeated identifier replaces the earlier permission.
  std::string key = permission.identifier;
  manifest.permissions.insert_or_assign(std::move(key), std::move(permission));
}

// The default group lists the allow- identifiers in default order, then the extra members. For the
// opener this gives "allow-open-url", "allow-reveal-item-in-dir" and "allow-default-urls".
// permission_sets stays empty, so "default" is the only group a reference can reach here.
hull::Manifest build_manifest(const ManifestSource& source) {
  hull::Manifest manifest;
  hull::PermissionGroup group{std::string(kDefaultGroup), {}, {}};
  for (std::string_view command : source.default_commands) {
    group.members.push_back(allow_identifier(command));
  }
  for (std::string_view member : source.extra_members) group.members.emplace_back(member);
  manifest.default_group = std::move(group);

  for (std::string_view command : source.commands) {
    hull::Permission allow;
    allow.identifier = allow_identifier(command);
    allow.allowed_commands.emplace_back(command);
    insert_permission(manifest, std::move(allow));

    hull::Permission deny;
    deny.identifier = deny_identifier(command);
    deny.denied_commands.emplace_back(command);
    insert_permission(manifest, std::move(deny));
  }
  // An empty name means no scope permission; a scope permission never lists commands.
  if (!source.scope_permission.empty()) {
    hull::Permission scoped;
    scoped.identifier = std::string(source.scope_permission);
    // The scope list exists even with no URLs, and an empty list still counts as a scope in
    // add_permission.
    scoped.allowed_scope.emplace();
    for (std::string_view url : source.scope_urls) {
      scoped.allowed_scope->push_back(hull::ScopeValue{{"url", std::string(url)}});
    }
    insert_permission(manifest, std::move(scoped));
  }
  return manifest;
}

// Every resolution error goes through this throw; [[noreturn]] lets callers continue after a
// failed check without an else.
[[noreturn]] void unexpected(std::string detail) {
  throw hull::Failure("an unexpected error occurred", std::move(detail));
}

// "core:window" -> "window"; the other keys are plug-in names already.
std::string_view plugin_name(std::string_view manifest_key) {
  constexpr std::string_view kCorePrefix = "core:";
  if (manifest_key.starts_with(kCorePrefix)) manifest_key.remove_prefix(kCorePrefix.size());
  return manifest_key;
}

// Collects resolved grants and scopes in out_. The referenced manifest table and the text behind
// window_pattern_ must outlive the resolver.
class Resolver {
 public:
  Resolver(const hull::ManifestTable& manifests, std::string_view window_pattern)
      : manifests_(manifests), window_pattern_(window_pattern) {}

  // A reference is a manifest key, ":" and a group or permission identifier of that manifest.
  void add_reference(std::string_view reference) {
    // Splits at the last colon: "core:window:default" gives key "core:window" and identifier
    // "default", and "core:default" gives "core" and "default".
    const std::size_t colon = reference.rfind(':');
    if (colon == std::string_view::npos) unexpected("unknown permission " + std::string(reference));
    const std::string key(reference.substr(0, colon));
    const std::string identifier(reference.substr(colon + 1));
    const auto manifest = manifests_.find(key);
    if (manifest == manifests_.end()) {
      unexpected("unknown permission manifest " + key + " in " + std::string(reference));
    }
    const hull::Manifest& m = manifest->second;
    const hull::PermissionGroup* group = nullptr;
    // The default group is tried first, then named permission sets; anything else must be a
    // permission of that manifest.
    if (identifier == kDefaultGroup && m.default_group) {
      group = &*m.default_group;
    } else if (const auto set = m.permission_sets.find(identifier);
               set != m.permission_sets.end()) {
      group = &set->second;
    }
    if (group) {
      add_group(key, *group);
    } else {
      add_permission(key, identifier);
    }
  }

  // Rvalue-qualified because out_ is moved out and the resolver is spent. With app_command_check
  // false, the application's own commands are not checked.
  hull::ResolvedPermissions finish() && {
    out_.app_command_check = false;
    return std::move(out_);
  }

 private:
  void add_group(const std::string& manifest_key, const hull::PermissionGroup& group) {
    // A group reached twice adds nothing new, and a cycle of references must end.
    if (!expanded_.emplace(manifest_key, group.identifier).second) return;
    for (const std::string& member : group.members) {
      // A member with a colon may lead into another manifest; one without stays in this manifest.
      // For example, "core:path:default" leaves "core", while "allow-default-urls" stays in
      // "opener".
      if (member.find(':') != std::string::npos) {
        add_reference(member);
      } else {
        add_permission(manifest_key, member);
      }
    }
  }

  void add_permission(const std::string& manifest_key, const std::string& identifier) {
    // at() cannot miss: both callers pass a key that add_reference already found.
    const hull::Manifest& manifest = manifests_.at(manifest_key);
    const auto found = manifest.permissions.find(identifier);
    if (found == manifest.permissions.end()) {
      unexpected("unknown permission " + manifest_key + ":" + identifier);
    }
    const hull::Permission& permission = found->second;
    const std::string_view plugin = plugin_name(manifest_key);
    const bool has_scope = permission.allowed_scope || permission.denied_scope;

    // Example: "allow-default-urls" has no commands, so its four URL entries go to
    // global_scopes["opener"].allow. A permission with neither commands nor scope adds nothing.
    if (permission.allowed_commands.empty() && permission.denied_commands.empty()) {
      // Without commands a scope widens (or narrows) everything the plug-in is asked to do.
      if (has_scope) append_scope(out_.global_scopes[std::string(plugin)], permission);
      return;
    }
    std::optional<std::uint64_t> scope_id;
    // Each scoped permission gets a fresh id, starting at 0, that its allow and deny grants share.
    // The permissions build_manifest gives commands carry no scope, so with these tables every
    // grant has no scope id.
    if (has_scope) {
      scope_id = next_scope_id_++;
      append_scope(out_.command_scopes[*scope_id], permission);
    }
    for (const std::string& command : permission.allowed_commands) {
      add_grant(out_.allowed_commands, plugin, command, scope_id);
    }
    for (const std::string& command : permission.denied_commands) {
      add_grant(out_.denied_commands, plugin, command, scope_id);
    }
  }

  // Appends rather than replaces, so several permissions can add to one plug-in's global scope.
  static void append_scope(hull::Scope& scope, const hull::Permission& permission) {
    if (permission.allowed_scope) {
      scope.allow.insert(scope.allow.end(), permission.allowed_scope->begin(),
                         permission.allowed_scope->end());
    }
    if (permission.denied_scope) {
      scope.deny.insert(scope.deny.end(), permission.denied_scope->begin(),
                        permission.denied_scope->end());
    }
  }

  void add_grant(std::map<std::string, std::vector<hull::CommandGrant>>& table,
                 std::string_view plugin, std::string_view command,
                 std::optional<std::uint64_t> scope_id) {
    // Plug-in "window" and command "title" give the key "plugin:window|title".
    std::string key =
        std::string(hull::kPluginCommandPrefix) + std::string(plugin) + "|" + std::string(command);
    std::vector<hull::CommandGrant>& grants = table[std::move(key)];
    // One capability gives one grant per scope: reaching the command again changes nothing.
    for (const hull::CommandGrant& grant : grants) {
      if (grant.scope_id == scope_id) return;
    }
    // The pattern is compiled for each new grant. A malformed pattern fails on the first grant, so
    // it would go unnoticed if nothing were granted.
    auto window = hull::LabelPattern::compile(window_pattern_);
    if (!window) unexpected(window.error().message);
    hull::CommandGrant grant;
    grant.scope_id = scope_id;
    grant.windows.push_back(std::move(window).value());
    // Every grant is limited to local content; webviews stay empty.
    grant.origin = hull::Origin{hull::Origin::Kind::Local, {}};
    grants.push_back(std::move(grant));
  }

  const hull::ManifestTable& manifests_;
  std::string_view window_pattern_;
  hull::ResolvedPermissions out_;
  // Pairs of manifest key and group identifier already expanded.
  std::set<std::pair<std::string, std::string>> expanded_;
  // Numbers scoped permissions in the order resolution meets them.
  std::uint64_t next_scope_id_ = 0;
};

}  // namespace

// Keyed by each source's key, such as "core:window" or "opener".
hull::ManifestTable build_manifests() {
  hull::ManifestTable table;
  for (const ManifestSource& source : kManifests) {
    table.insert_or_assign(std::string(source.key), build_manifest(source));
  }
  return table;
}

hull::ResolvedPermissions resolve_permissions(const hull::ManifestTable& manifests,
                                              std::string_view window_pattern) {
  Resolver resolver(manifests, window_pattern);
  // "core:default" resolves first, then "opener:default". Both share one resolver, so a group
  // reached from both expands once.
  for (std::string_view group : kCapabilityGroups) resolver.add_reference(group);
  return std::move(resolver).finish();
}

hull::Authority build_authority(std::string_view window_pattern) {
  // The resolved set holds copies of scope values and compiled patterns, not references into the
  // table, so both can be moved into the authority after resolution.
  hull::ManifestTable manifests = build_manifests();
  hull::ResolvedPermissions permissions = resolve_permissions(manifests, window_pattern);
  return hull::Authority(std::move(manifests), std::move(permissions));
}

}  // namespace tallvik
