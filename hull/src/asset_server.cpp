#include <string>

#include "hull/assets.hpp"
#include "media_type.hpp"
#include "request_path.hpp"

namespace hull {

AssetResponse serve_asset(const Assets& assets, std::string_view url_path) {
  const std::string path = request_path(url_path);
  // Every path that is not a file ends at the start page, so the page can route by itself.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                    "/index.html"};
  for (const std::string& key : candidates) {
    if (auto body = assets.get(key)) {
      AssetResponse response;
      response.mime_type = media_type(key, *body);
      response.body = std::move(*body);
      return response;
    }
  }
  const std::string message = "asset not found: " + path;
  return {500, "text/plain", std::vector<std::uint8_t>(message.begin(), message.end())};
}

}  // namespace hull
