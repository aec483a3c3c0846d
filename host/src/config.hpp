#pragma once
// The application's compiled-in configuration and package information. Nothing is read at run
// time: every value is a constant here.

#include <string_view>

#include "hull/config.hpp"
#include "hull/package_info.hpp"

namespace tallvik {

inline constexpr std::string_view kVersionText = "0.1.0";

// Every value of the configuration, the single main window included.
hull::Config make_config();

// The package information with `version_text` parsed as a semantic version. A text that does not
// parse throws hull::Failure carrying the parse error, which ends the context-creation thread.
hull::PackageInfo make_package_info(std::string_view version_text = kVersionText);

}  // namespace tallvik
