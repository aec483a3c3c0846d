/*
 * Turns a bundle configuration into the list of package kinds to build, and rejects any target
 * that is neither "all" nor a known kind.
 */
#include "hull/bundle.hpp"

#include <algorithm>

namespace hull {

Result<std::vector<std::string>> package_kinds(const BundleConfig& bundle) {
  std::vector<std::string> kinds;
  if (!bundle.active) return kinds;
  bool all = false;
  for (const std::string& target : bundle.targets) {
    if (target == "all") {
      all = true;
    } else if (std::find(kPackageKinds.begin(), kPackageKinds.end(), target) ==
               kPackageKinds.end()) {
      return Error{"unknown package kind \"" + target + "\""};
    }
  }
  // The result follows the order of kPackageKinds, not the order of the targets, and lists each
  // kind at most once. "all" selects every kind, but an unknown target still fails first. An
  // inactive bundle gives an empty list.
  for (std::string_view kind : kPackageKinds) {
    if (all ||
        std::find(bundle.targets.begin(), bundle.targets.end(), kind) != bundle.targets.end())
      kinds.emplace_back(kind);
  }
  return kinds;
}

}  // namespace hull
