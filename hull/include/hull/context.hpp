#pragma once
// Everything the shell needs to know about the application, built once and moved into the run.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "hull/acl.hpp"
#include "hull/assets.hpp"
#include "hull/config.hpp"
#include "hull/package_info.hpp"

namespace hull {

// Straight (not premultiplied) RGBA, rows top to bottom, no padding.
struct Image {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Context {
  Config config;
  PackageInfo package_info;
  std::optional<Bytes> app_icon;
  std::optional<Image> default_window_icon;
  Authority authority;
  std::unique_ptr<Assets> assets;
  std::optional<std::span<const std::string_view>> global_api_scripts;

  Context(Config config, PackageInfo package_info, std::optional<Bytes> app_icon,
          std::optional<Image> default_window_icon, Authority authority,
          std::unique_ptr<Assets> assets,
          std::optional<std::span<const std::string_view>> global_api_scripts)
      : config(std::move(config)),
        package_info(std::move(package_info)),
        app_icon(app_icon),
        default_window_icon(default_window_icon),
        authority(std::move(authority)),
        assets(std::move(assets)),
        global_api_scripts(global_api_scripts) {}
  Context(Context&&) noexcept = default;
  Context& operator=(Context&&) noexcept = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

}  // namespace hull
