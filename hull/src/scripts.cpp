/*
 * The global and opener API scripts, in that order, as one static span.
 */
#include "hull/scripts.hpp"

#include "hull_scripts.hpp"

namespace hull {

std::span<const std::string_view> global_api_scripts() {
  static const std::string_view scripts[] = {js::kGlobalApi, js::kOpenerApi};
  return scripts;
}

}  // namespace hull
