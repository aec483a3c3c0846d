// The desktop: default handlers, the file manager and the well-known folders.
#include <windows.h>
// windows.h first: these headers rely on its types.
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include "path_ops.hpp"
#include "win32.backend.hpp"
#include "win32.text.hpp"

namespace hull::win32 {
namespace {

// `text` as one argument of a command line, as the C run time's parser splits it again: quoted,
// with quotes escaped and the backslashes before them (or before the closing quote) doubled, so
// nothing in the text can end the argument early or add another.
std::wstring quoted_argument(const std::wstring& text) {
  // Characters are copied as they come, except that backslashes are held back until the next
  // character shows how many to write. Worked example: a\"b (a, backslash, quote, b) becomes
  // "a\\\"b". The held backslash is doubled and one more is added to escape the quote.
  std::wstring quoted = L"\"";
  // Length of the run of backslashes read but not yet written.
  std::size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// ShellExecute's result is an error number when it is 32 or less.
Result<void> shell_open(const std::string& target, const std::optional<std::string>& program) {
  // Without a program, the target itself is opened, so its registered handler decides what runs;
  // with one, the program is started and given the quoted target as its only parameter.
  const std::wstring wide_target = widen(target);
  HINSTANCE result;
  if (program) {
    // The target is handed to the program as its one argument.
    const std::wstring wide_program = widen(*program);
    const std::wstring argument = quoted_argument(wide_target);
    result = ShellExecuteW(nullptr, L"open", wide_program.c_str(), argument.c_str(), nullptr,
                           SW_SHOWNORMAL);
  } else {
    result = ShellExecuteW(nullptr, L"open", wide_target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  // The returned HINSTANCE is only a status: values above 32 mean success, and the rest are error
  // numbers turned into text.
  const auto code = reinterpret_cast<INT_PTR>(result);
  if (code > 32) return {};
  // Adds the program to the message when one was given, e.g. "cannot open notes.txt with editor:
  // ...".
  const std::string with = program ? " with " + *program : "";
  return Error{"cannot open " + target + with + ": " + system_error_text(static_cast<DWORD>(code))};
}

// The shell hands out item lists and folder paths from the COM task allocator, so both are freed
// with CoTaskMemFree when their Handle goes.
void free_item_list(PIDLIST_ABSOLUTE list) { CoTaskMemFree(list); }
using ItemList = Handle<PIDLIST_ABSOLUTE, free_item_list>;

void free_text(wchar_t* text) { CoTaskMemFree(text); }
using ShellText = Handle<wchar_t*, free_text>;

Result<std::string> known_folder(REFKNOWNFOLDERID id, BaseDirectory directory) {
  ShellText path;
  // Whatever the call leaves in `path` is freed by the Handle on every exit; a null path counts as
  // failure too.
  if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.out())) || !path) {
    return Error{"the " + std::string(path_ops::directory_name(directory)) +
                 " folder is not set up on this system"};
  }
  return narrow(path.get());
}

// A failed base passes through unchanged, so chained calls such as AppLog's report the first
// failure. Otherwise X:\base and "app" give X:\base\app.
Result<std::string> below(Result<std::string> base, std::string_view leaf) {
  if (!base) return base;
  return base.value() + "\\" + std::string(leaf);
}

}  // namespace

void Win32Backend::open_url(std::string url, std::optional<std::string> program,
                            Runtime::Done done) {
  // The outcome is computed here, before returning; `answer` only defers handing it to `done`.
  answer(std::move(done), shell_open(url, program));
}

void Win32Backend::open_path(std::string path, std::optional<std::string> program,
                             Runtime::Done done) {
  answer(std::move(done), shell_open(path, program));
}

// Stops at the first path that fails and reports only that one; items before it have already been
// shown. An empty list answers success.
void Win32Backend::reveal_items(std::vector<std::string> paths, Runtime::Done done) {
  // Explorer opens the folder of each item with the item selected.
  for (const auto& path : paths) {
    // A path that names nothing gives no item list.
    ItemList item(ILCreateFromPathW(widen(path).c_str()));
    if (!item) {
      return answer(std::move(done), Error{"cannot reveal " + path + ": no such item"});
    }
    // The parent folder is a copy of the item's list with the last entry removed; the removal
    // fails for an item with no parent, such as the desktop root.
    ItemList folder(ILClone(item.get()));
    if (!folder || !ILRemoveLastID(folder.get())) {
      return answer(std::move(done), Error{"cannot reveal " + path + ": it has no folder"});
    }
    // `child` points into `item`'s list, so `item` must stay alive until the call below returns.
    PCUITEMID_CHILD child = ILFindLastID(item.get());
    const HRESULT shown = SHOpenFolderAndSelectItems(folder.get(), 1, &child, 0);
    if (FAILED(shown)) {
      return answer(std::move(done), Error{"cannot reveal " + path + ": " +
                                           system_error_text(static_cast<DWORD>(shown))});
    }
  }
  answer(std::move(done), {});
}

// App folders add `identifier` below a per-user base; Executable and Runtime leave the switch and
// end in the error after it.
Result<std::string> Win32Backend::directory(BaseDirectory directory,
                                            std::string_view identifier) const {
  switch (directory) {
    case BaseDirectory::Audio:
      return known_folder(FOLDERID_Music, directory);
    case BaseDirectory::Cache:
    case BaseDirectory::LocalData:
      return known_folder(FOLDERID_LocalAppData, directory);
    case BaseDirectory::Config:
    case BaseDirectory::Data:
      return known_folder(FOLDERID_RoamingAppData, directory);
    case BaseDirectory::Document:
      return known_folder(FOLDERID_Documents, directory);
    case BaseDirectory::Download:
      return known_folder(FOLDERID_Downloads, directory);
    case BaseDirectory::Picture:
      return known_folder(FOLDERID_Pictures, directory);
    case BaseDirectory::Public:
      return known_folder(FOLDERID_Public, directory);
    case BaseDirectory::Video:
      return known_folder(FOLDERID_Videos, directory);
    case BaseDirectory::Resource:
      return Error{"this application has no resource folder: its resources are compiled in"};
    case BaseDirectory::Temp: {
      wchar_t path[MAX_PATH + 1];
      // GetTempPathW returns the length without the terminator, and the path ends with a
      // backslash.
      const DWORD length = GetTempPathW(MAX_PATH + 1, path);
      if (length == 0) return Error{"the temporary folder is not set up on this system"};
      std::wstring folder(path, length);
      if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
      return narrow(folder);
    }
    case BaseDirectory::AppConfig:
    case BaseDirectory::AppData:
      return below(known_folder(FOLDERID_RoamingAppData, directory), identifier);
    case BaseDirectory::AppLocalData:
    case BaseDirectory::AppCache:
      return below(known_folder(FOLDERID_LocalAppData, directory), identifier);
    case BaseDirectory::AppLog:
      // Two levels below the local base: X:\local\<identifier>\logs.
      return below(below(known_folder(FOLDERID_LocalAppData, directory), identifier), "logs");
    case BaseDirectory::Desktop:
      return known_folder(FOLDERID_Desktop, directory);
    case BaseDirectory::Font:
      return known_folder(FOLDERID_Fonts, directory);
    case BaseDirectory::Home:
      return known_folder(FOLDERID_Profile, directory);
    case BaseDirectory::Template:
      return known_folder(FOLDERID_Templates, directory);
    case BaseDirectory::Executable:
    case BaseDirectory::Runtime:
      break;
  }
  return Error{"the " + std::string(path_ops::directory_name(directory)) +
               " folder does not exist on Windows"};
}

std::string Win32Backend::current_directory() const {
  // Asked with no buffer, the call returns the size needed including the terminator.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(length, L'\0');
  // With a buffer, it returns the count without the terminator, so the resize drops it; a failed
  // call returns 0 and leaves an empty path.
  path.resize(GetCurrentDirectoryW(length, path.data()));
  return narrow(path);
}

// Falls back from Downloads to the profile folder to the current directory, so some path is always
// returned.
std::string Win32Backend::downloads_folder() const {
  if (auto folder = known_folder(FOLDERID_Downloads, BaseDirectory::Download))
    return folder.value();
  if (auto home = known_folder(FOLDERID_Profile, BaseDirectory::Home)) return home.value();
  return current_directory();
}

}  // namespace hull::win32
