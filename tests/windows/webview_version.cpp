// Prints the WebView2 run-time version the registry names, or "none".
#include <cstdio>

#include "win32/wv2.loader.hpp"

int main() {
  const auto version = hull::win32::installed_webview_version();
  std::printf("%s\n", version ? version->c_str() : "none");
  return 0;
}
