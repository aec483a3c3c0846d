// Prints the package kinds tallvik's compiled-in bundle settings ask for, one a line, so that
// `make package` follows the configuration instead of keeping a list of its own.
#include <cstdio>

#include "config.hpp"
#include "hull/bundle.hpp"

int main() {
  auto kinds = hull::package_kinds(tallvik::make_config().bundle);
  if (!kinds) {
    std::fprintf(stderr, "bundle_plan: %s\n", kinds.error().message.c_str());
    return 1;
  }
  for (const auto& kind : kinds.value()) std::printf("%s\n", kind.c_str());
  return 0;
}
