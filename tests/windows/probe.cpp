// Reads and drives tallvik's windows from another process of the same Wine prefix, as a user
// or an accessibility tool would:
//   probe window SECONDS         the main window: title, client size, frame and state
//   probe close-window SECONDS   asks the main window to close
//   probe dialog SECONDS         the "Error" dialog: owner, icon, every control's class and text
//   probe dialog-ok SECONDS      presses its OK button
//   probe dialog-close SECONDS   closes it with the title bar's close button
//   probe dialog-link SECONDS    activates its hyperlink (the dialog stays open)
// Every command first waits up to SECONDS for its window; status 3 when none appears.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "icon_pixels.hpp"

namespace {

using probe::compare;
using probe::Pixels;
using probe::pixels_of;

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring text_of(HWND hwnd) {
  // WM_GETTEXT through SendMessageTimeout, so a hung window cannot hang the probe.
  wchar_t buffer[4096] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      5000, &copied);
  return std::wstring(buffer, copied);
}

std::wstring class_of(HWND hwnd) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(hwnd, name, 256);
  return std::wstring(name, length > 0 ? length : 0);
}

struct Search {
  const wchar_t* class_name;
  const wchar_t* title;  // nullptr: any
  HWND found = nullptr;
};

BOOL CALLBACK match_top_level(HWND hwnd, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  if (!IsWindowVisible(hwnd) || class_of(hwnd) != search.class_name) return TRUE;
  if (search.title != nullptr && text_of(hwnd) != search.title) return TRUE;
  search.found = hwnd;
  return FALSE;
}

HWND wait_for(const wchar_t* class_name, const wchar_t* title, double seconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  do {
    Search search{class_name, title};
    EnumWindows(match_top_level, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(50);
  } while (GetTickCount64() < deadline);
  std::fprintf(stderr, "no window of class %s appeared\n", utf8(class_name).c_str());
  std::exit(3);
}

int probe_window(double seconds) {
  const HWND hwnd = wait_for(L"hull-window", nullptr, seconds);
  RECT client{};
  GetClientRect(hwnd, &client);
  std::printf("title=%s\n", utf8(text_of(hwnd)).c_str());
  std::printf("client=%ldx%ld\n", client.right, client.bottom);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  std::printf("frame=%s%s%s%s\n", style & WS_THICKFRAME ? "resizable " : "",
              style & WS_MINIMIZEBOX ? "minimizable " : "",
              style & WS_MAXIMIZEBOX ? "maximizable " : "", style & WS_SYSMENU ? "closable" : "");
  std::printf("state=%s\n", IsZoomed(hwnd) ? "maximized" : IsIconic(hwnd) ? "minimized" : "normal");

  return 0;
}

int close_window(double seconds) {
  PostMessageW(wait_for(L"hull-window", nullptr, seconds), WM_CLOSE, 0, 0);
  return 0;
}

HWND error_dialog(double seconds) { return wait_for(L"#32770", L"Error", seconds); }

struct Controls {
  std::vector<HWND> all;
};

BOOL CALLBACK collect(HWND hwnd, LPARAM data) {
  reinterpret_cast<Controls*>(data)->all.push_back(hwnd);
  return TRUE;
}

std::vector<HWND> controls_of(HWND dialog) {
  Controls controls;
  EnumChildWindows(dialog, collect, reinterpret_cast<LPARAM>(&controls));
  return controls.all;
}

// Which standard icon the dialog shows, told by its pixels.
std::string icon_name(HICON shown) {
  const Pixels pixels = pixels_of(shown);
  // Wine keeps an icon's pixels in the process that made it: from here only its presence shows.
  if (pixels.bgra.empty()) return "present";
  const struct {
    const wchar_t* id;
    const char* name;
  } known[] = {{IDI_ERROR, "error"},
               {IDI_WARNING, "warning"},
               {IDI_INFORMATION, "information"},
               {IDI_QUESTION, "question"}};
  for (const auto& icon : known) {
    const auto standard = static_cast<HICON>(
        LoadImageW(nullptr, icon.id, IMAGE_ICON, pixels.width, pixels.height, LR_SHARED));
    if (compare(pixels, pixels_of(standard)) == "same") return icon.name;
  }
  return "unknown";
}

int probe_dialog(double seconds) {
  const HWND dialog = error_dialog(seconds);
  const HWND owner = GetWindow(dialog, GW_OWNER);
  std::printf("title=%s\n", utf8(text_of(dialog)).c_str());
  std::printf("owner=%s\n", owner == nullptr ? "none" : utf8(class_of(owner)).c_str());
  for (HWND control : controls_of(dialog)) {
    if (!IsWindowVisible(control)) continue;
    const std::wstring name = class_of(control);
    std::string text = utf8(text_of(control));
    for (auto& c : text) {
      if (c == '\n') c = '|';  // one control per line
    }
    std::printf("control=%s id=%d text=%s\n", utf8(name).c_str(), GetDlgCtrlID(control),
                text.c_str());
    if (name == L"Static" && (GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      DWORD_PTR icon = 0;
      SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon);
      std::printf("icon=%s\n",
                  icon == 0 ? "none" : icon_name(reinterpret_cast<HICON>(icon)).c_str());
    }
  }
  return 0;
}

int press_ok(double seconds) {
  // TDM_CLICK_BUTTON: the dialog acts as if the user had clicked the button.
  PostMessageW(error_dialog(seconds), WM_USER + 102, IDOK, 0);
  return 0;
}

int press_close(double seconds) {
  PostMessageW(error_dialog(seconds), WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

int activate_link(double seconds) {
  const HWND dialog = error_dialog(seconds);
  for (HWND control : controls_of(dialog)) {
    if (class_of(control) != L"SysLink") continue;
    // Keyboard focus to the link control, then Return on its (first and only) link.
    PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    PostMessageW(control, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(control, WM_KEYUP, VK_RETURN, 0);
    return 0;
  }
  std::fprintf(stderr, "the dialog has no link control\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (argc < 3) {
    std::fprintf(stderr, "usage: probe COMMAND SECONDS\n");
    return 2;
  }
  const std::wstring command = argv[1];
  const double seconds = _wtof(argv[2]);
  if (command == L"window") return probe_window(seconds);
  if (command == L"close-window") return close_window(seconds);
  if (command == L"dialog") return probe_dialog(seconds);
  if (command == L"dialog-ok") return press_ok(seconds);
  if (command == L"dialog-close") return press_close(seconds);
  if (command == L"dialog-link") return activate_link(seconds);
  std::fprintf(stderr, "unknown command\n");
  return 2;
}
