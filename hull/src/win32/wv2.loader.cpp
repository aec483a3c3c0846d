#include "wv2.loader.hpp"

#include <windows.h>

#include <string_view>

#include "win32.handle.hpp"
#include "win32.text.hpp"

namespace hull::win32 {
namespace {

// The run time's product code in the updater's client list.
constexpr std::wstring_view kPerMachineKey =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::wstring_view kPerUserKey =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::optional<std::wstring> read_version(HKEY root, std::wstring_view path) {
  Handle<HKEY, RegCloseKey> key;
  if (RegOpenKeyExW(root, path.data(), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // If the value grows between the size query and the read, the read is retried, up to three
  // times.
  for (int attempt = 0; attempt < 3; ++attempt) {  // the value may grow between the two reads
    DWORD bytes = 0;
    if (RegGetValueW(key.get(), nullptr, L"pv", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    // The size in bytes includes the terminator, and one spare character is added; the resize at
    // the first zero drops the terminator and the spare.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status =
        RegGetValueW(key.get(), nullptr, L"pv", RRF_RT_REG_SZ, nullptr, value.data(), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    value.resize(value.find(L'\0'));
    return value;
  }
  return std::nullopt;
}

bool names_a_version(const std::optional<std::wstring>& value) {
  return value && !value->empty() && *value != L"0.0.0.0";
}

}  // namespace

std::optional<std::string> installed_webview_version() {
  auto version = read_version(HKEY_LOCAL_MACHINE, kPerMachineKey);
  if (!names_a_version(version)) version = read_version(HKEY_CURRENT_USER, kPerUserKey);
  if (!names_a_version(version)) return std::nullopt;
  return narrow(*version);
}

}  // namespace hull::win32
