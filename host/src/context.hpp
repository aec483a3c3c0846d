#pragma once

#include <string_view>

#include "hull/assets.hpp"
#include "hull/context.hpp"

namespace tallvik {

// Builds the application context from compiled-in data and the asset table. Runs on the
// context-creation thread; a failure throws hull::Failure, which ends that thread abnormally.
hull::Context build_context(hull::AssetTable assets, std::string_view version_text);

}  // namespace tallvik
