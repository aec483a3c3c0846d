#include "download_name.hpp"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace hull {
namespace {

enum class Claim { Created, Taken, Failed };

Claim create_exclusively(const std::string& path) {
#if defined(_WIN32)
  const int fd = ::_open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0644);
  if (fd >= 0) {
    ::_close(fd);
    return Claim::Created;
  }
#else
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return Claim::Created;
  }
#endif
  return errno == EEXIST ? Claim::Taken : Claim::Failed;
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  const auto cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string first_free_name(const std::string& name,
                            const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  // The extension is what follows the last "." unless that dot starts the name (".bashrc").
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : "";
  for (unsigned n = 1;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
}

std::string reserve_download(const std::string& folder, std::string_view suggested) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string plain = plain_file_name(suggested);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = first_free_name(plain, [&](const std::string& candidate) {
      // A name that cannot be looked at counts as free: claiming it then fails and says so.
      std::error_code error;
      return std::filesystem::exists(folder + "/" + candidate, error);
    });
    std::string path = folder + "/" + name;
    switch (create_exclusively(path)) {
      case Claim::Created:
        return path;
      case Claim::Taken:
        continue;  // someone took it between the look and the claim
      case Claim::Failed:
        return {};
    }
  }
  return {};
}

}  // namespace hull
