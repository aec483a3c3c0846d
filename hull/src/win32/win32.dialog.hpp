#pragma once
// The dialog shown when no WebView2 run time is installed. It returns when the user closes it.

namespace hull::win32 {

void show_missing_webview_dialog();

}  // namespace hull::win32
