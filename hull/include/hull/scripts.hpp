#pragma once
// The page-side interface that the shell and its plug-ins ship as script text.

#include <span>
#include <string_view>

namespace hull {

// The global API bundle (window.__HULL__), then the opener plug-in's API script. Compiled-in
// text, referred to where it lies.
std::span<const std::string_view> global_api_scripts();

}  // namespace hull
