#pragma once
// The program speaks UTF-8; Windows' wide functions speak UTF-16.

#include <string>
#include <string_view>

namespace hull::win32 {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The system's text for an error code from GetLastError() or a registry function.
std::string system_error_text(unsigned long code);

}  // namespace hull::win32
