// Stands in for the web browser in the test prefix: appends each address it is asked to open
// to opened-urls.txt beside itself, one per line.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  path = path.substr(0, path.find_last_of(L'\\') + 1) + L"opened-urls.txt";
  FILE* record = _wfopen(path.c_str(), L"ab");
  if (record == nullptr) return 1;
  for (int at = 1; at < argc; ++at) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[at], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[at], -1, text.data(), size, nullptr, nullptr);
    std::fprintf(record, "%s\n", text.c_str());
  }
  std::fclose(record);
  return 0;
}
