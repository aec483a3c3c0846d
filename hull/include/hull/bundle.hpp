#pragma once
// The kinds of installable package the shell's packaging makes, and the kinds a configuration's
// bundle settings ask for. Only packaging reads this; nothing at run time does.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "hull/config.hpp"
#include "hull/result.hpp"

namespace hull {

// Debian and RPM packages and the AppImage from the Linux build, the NSIS installer and the MSI
// from the Windows build.
inline constexpr std::array<std::string_view, 5> kPackageKinds = {"deb", "rpm", "appimage", "nsis",
                                                                  "msi"};

// The kinds asked for, in the order of kPackageKinds: "all" stands for every kind, an inactive
// bundle asks for none, and an unknown name is an error rather than a package silently missing.
Result<std::vector<std::string>> package_kinds(const BundleConfig& bundle);

}  // namespace hull
