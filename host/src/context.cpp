/*
 * Builds the context: configuration, embedded assets wrapped from the table, package information,
 * which throws on an unparsable version, authority, window icon and global scripts, all moved into
 * it.
 */
#include "context.hpp"

#include <memory>

#include "config.hpp"
#include "hull/scripts.hpp"
#include "permissions.hpp"
#include "window_icon.hpp"

namespace tallvik {

hull::Context build_context(hull::AssetTable assets, std::string_view version_text) {
  hull::Config config = make_config();
  auto asset_object = std::make_unique<hull::EmbeddedAssets>(assets);
  hull::PackageInfo package_info = make_package_info(version_text);
  hull::Authority authority = build_authority();
  return hull::Context(std::move(config), std::move(package_info), std::nullopt, kWindowIcon,
                       std::move(authority), std::move(asset_object), hull::global_api_scripts());
}

}  // namespace tallvik
