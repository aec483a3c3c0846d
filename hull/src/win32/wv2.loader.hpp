#pragma once
// Our stand-in for the WebView2 loader library: only the question "which WebView2 run time is
// installed?", answered from the registry values the vendor documents for that purpose. Nothing
// is imported from a DLL when the program loads, so a missing run time can still be reported.

#include <optional>
#include <string>

namespace hull::win32 {

// The installed run time's version, per machine first, then per user; nothing when neither
// holds a version ("" and "0.0.0.0" mean the run time was removed).
std::optional<std::string> installed_webview_version();

}  // namespace hull::win32
