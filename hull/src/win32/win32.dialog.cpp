#include "win32.dialog.hpp"

#include <windows.h>
// windows.h first: these headers rely on its types.
#include <commctrl.h>
#include <shellapi.h>

namespace hull::win32 {
namespace {

#define HULL_WEBVIEW_DOWNLOAD_PAGE L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/"

constexpr const wchar_t* kContent =
    L"Could not find the WebView2 Runtime.\n"
    L"\n"
    L"Make sure it is installed or download it from "
    L"<A HREF=\"" HULL_WEBVIEW_DOWNLOAD_PAGE L"\">" HULL_WEBVIEW_DOWNLOAD_PAGE L"</A>\n"
    L"\n"
    L"You may have it installed on another user account, but it is not available for this one.";

HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lparam,
                                 LONG_PTR) noexcept {
  // The link opens in the system's handler for it; the dialog stays until it is closed.
  if (notification == TDN_HYPERLINK_CLICKED) {
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

void show_missing_webview_dialog() {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = kContent;
  config.pfCallback = on_dialog_event;
  // OK, the close button and Escape all end it the same way; which one was used does not matter.
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace hull::win32
