#pragma once
// The application's permissions: the catalogue of what every plug-in permission allows or
// denies, and the set the shell checks plug-in calls against, resolved from the one capability
// (the main window, local content, the default groups of "core" and "opener").

#include <string_view>

#include "hull/acl.hpp"

namespace tallvik {

// The label pattern of the windows the capability applies to.
inline constexpr std::string_view kCapabilityWindow = "main";

// Every manifest, keyed "core", "core:<plug-in>" or "opener".
hull::ManifestTable build_manifests();

// Expands the capability's groups against `manifests`. The window pattern is a parameter so a
// malformed one can be tried; it throws hull::Failure when the pattern does not compile.
hull::ResolvedPermissions resolve_permissions(const hull::ManifestTable& manifests,
                                              std::string_view window_pattern = kCapabilityWindow);

// Both of the above, moved into the authority the application context carries.
hull::Authority build_authority(std::string_view window_pattern = kCapabilityWindow);

}  // namespace tallvik
