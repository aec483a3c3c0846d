/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable text. Each
 * conversion calls the system twice: once to measure the output, once to fill a buffer of exactly
 * that size. Empty input, or input longer than INT_MAX units, gives an empty result, because the
 * system functions take an int count.
 */
#include "win32.text.hpp"

#include <windows.h>

#include <climits>

#include "win32.handle.hpp"

namespace hull::win32 {

std::wstring widen(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  // The count passed excludes any terminator, so none is written and the string needs no trimming.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string narrow(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string system_error_text(unsigned long code) {
  Handle<wchar_t*, LocalFree> buffer;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.out()), 0, nullptr);
  std::wstring text(buffer ? buffer.get() : L"", buffer ? length : 0);
  // System messages end with a line break, which is trimmed off here.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  // With no system text, only the number is shown, e.g. "system error 1234".
  if (text.empty()) return "system error " + std::to_string(code);
  return narrow(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace hull::win32
