#pragma once

#include <string>

#include "hull/semver.hpp"

namespace hull {

struct PackageInfo {
  std::string name;
  Version version;
  std::string authors;
  std::string description;
  std::string crate_name;  // package name of the application's own code
};

}  // namespace hull
