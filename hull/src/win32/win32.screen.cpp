// What the window system knows of our windows and of the monitors.
#include <windows.h>
// windows.h first: this header relies on its types.
#include <shellscalingapi.h>

#include "win32.backend.hpp"
#include "win32.text.hpp"

namespace hull::win32 {
namespace {

// The DPI at which one logical pixel is one physical pixel: 144 dpi gives a scale of 144 / 96 =
// 1.5.
constexpr double kDefaultDpi = USER_DEFAULT_SCREEN_DPI;

// If the monitor cannot be queried, the default-constructed info is returned. The scale keeps
// MonitorInfo's default when the DPI query fails or reports zero, and only the horizontal DPI is
// used.
MonitorInfo describe(HMONITOR monitor) {
  MonitorInfo info;
  MONITORINFOEXW details{};
  details.cbSize = sizeof details;
  if (!GetMonitorInfoW(monitor, &details)) return info;
  info.name = narrow(details.szDevice);
  const RECT& area = details.rcMonitor;
  const RECT& work = details.rcWork;
  info.position = {area.left, area.top};
  info.size = {static_cast<std::uint32_t>(area.right - area.left),
               static_cast<std::uint32_t>(area.bottom - area.top)};
  info.work_area_position = {work.left, work.top};
  info.work_area_size = {static_cast<std::uint32_t>(work.right - work.left),
                         static_cast<std::uint32_t>(work.bottom - work.top)};
  UINT dpi_x = 0, dpi_y = 0;
  if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) {
    info.scale_factor = dpi_x / kDefaultDpi;
  }
  return info;
}

// Called once per monitor, with the output vector passed through `data`; returning TRUE continues
// the enumeration.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
  reinterpret_cast<std::vector<MonitorInfo>*>(data)->push_back(describe(monitor));
  return TRUE;
}

// The desktop's light or dark setting for applications.
Theme desktop_theme() {
  // The call's status is ignored; `light` starts at 1, so a value that was never set counts as
  // Light.
  DWORD light = 1;
  DWORD size = sizeof light;
  RegGetValueW(HKEY_CURRENT_USER,
               L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
               L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return light == 0 ? Theme::Dark : Theme::Light;
}

}  // namespace

// An unknown label gives nothing.
std::optional<WindowInfo> Win32Backend::window_info(std::string_view label) const {
  const Record* record = record_of(label);
  if (record == nullptr) return std::nullopt;
  const HWND hwnd = record->window->hwnd();
  WindowInfo info;
  info.label = record->label;
  const int length = GetWindowTextLengthW(hwnd);
  // One extra character for the terminator GetWindowTextW writes; the resize keeps only the count
  // it returns, which excludes it.
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, title.data(), length + 1)));
  info.title = narrow(title);
  RECT outer{}, inner{};
  GetWindowRect(hwnd, &outer);
  // A client rectangle always starts at 0,0, so its right and bottom are the inner size; the
  // client origin is mapped to screen coordinates for the inner position.
  GetClientRect(hwnd, &inner);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  info.outer_position = {outer.left, outer.top};
  info.outer_size = {static_cast<std::uint32_t>(outer.right - outer.left),
                     static_cast<std::uint32_t>(outer.bottom - outer.top)};
  info.inner_position = {origin.x, origin.y};
  info.inner_size = {static_cast<std::uint32_t>(inner.right),
                     static_cast<std::uint32_t>(inner.bottom)};
  info.scale_factor = GetDpiForWindow(hwnd) / kDefaultDpi;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const auto extended = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  info.fullscreen = false;  // this back end never makes a window full screen
  info.minimized = IsIconic(hwnd);
  info.maximized = IsZoomed(hwnd);
  info.focused = GetForegroundWindow() == hwnd;
  // WS_CAPTION is two style bits, so both must be set for a title bar.
  info.decorated = (style & WS_CAPTION) == WS_CAPTION;
  info.resizable = (style & WS_THICKFRAME) != 0;
  info.maximizable = (style & WS_MAXIMIZEBOX) != 0;
  info.minimizable = (style & WS_MINIMIZEBOX) != 0;
  info.closable = (style & WS_SYSMENU) != 0;
  info.visible = IsWindowVisible(hwnd);
  info.enabled = IsWindowEnabled(hwnd);
  info.always_on_top = (extended & WS_EX_TOPMOST) != 0;
  // The theme is the desktop's setting, the same for every window.
  info.theme = desktop_theme();
  return info;
}

void Win32Backend::set_maximized(std::string_view label, bool maximized) {
  if (const Record* record = record_of(label)) {
    // SW_RESTORE also brings back a minimized window; an unknown label does nothing.
    ShowWindow(record->window->hwnd(), maximized ? SW_MAXIMIZE : SW_RESTORE);
  }
}

std::vector<MonitorInfo> Win32Backend::monitors() const {
  std::vector<MonitorInfo> all;
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::optional<MonitorInfo> Win32Backend::primary_monitor() const {
  // The point 0,0 lies on the primary monitor, and MONITOR_DEFAULTTOPRIMARY returns that monitor
  // even if it did not.
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

std::optional<MonitorInfo> Win32Backend::current_monitor(std::string_view window_label) const {
  const Record* record = record_of(window_label);
  if (record == nullptr) return std::nullopt;
  // A window on no monitor gives nothing rather than the nearest one.
  const HMONITOR monitor = MonitorFromWindow(record->window->hwnd(), MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describe(monitor);
}

std::optional<PhysicalPosition> Win32Backend::cursor_position() const {
  POINT point{};
  if (!GetCursorPos(&point)) return std::nullopt;
  return PhysicalPosition{point.x, point.y};
}

}  // namespace hull::win32
