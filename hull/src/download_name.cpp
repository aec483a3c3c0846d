#include "download_name.hpp"

#include <fcntl.h>
#include <sys/stat.h>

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

// When the file system does not say: what every common one takes.
constexpr std::size_t kUsualNameLimit = 255;
// Numbers tried for one name before giving up on it.
constexpr unsigned kMaxNumber = 10000;

enum class Claim { Created, Taken, Failed };

Claim create_exclusively(const std::string& path) {
#if defined(_WIN32)
  const int fd = ::_open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0644);
  if (fd >= 0) {
    ::_close(fd);
    return Claim::Created;
  }
#else
  // O_EXCL already refuses any entry, a dangling link included; O_NOFOLLOW says so twice.
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd >= 0) {
    ::close(fd);
    return Claim::Created;
  }
#endif
  return errno == EEXIST ? Claim::Taken : Claim::Failed;
}

// Cuts `text` to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string cut_at_character(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  // Continuation bytes (10xxxxxx) belong to the character that started before them; a character
  // has at most three. A longer run is no UTF-8, and any cut in it is as good as another.
  std::size_t end = bytes;
  while (end > 0 && bytes - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = bytes;
  return std::string(text.substr(0, end));
}

struct NameParts {
  std::string stem;
  std::string extension;  // with its dot; empty when none
};

NameParts split_name(const std::string& name, std::size_t limit) {
  // The extension is what follows the last "." unless that dot starts the name (".bashrc"). One
  // too long to leave room for a numbered stem is no extension but part of the stem.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, {}};
  std::string extension = name.substr(dot);
  if (extension.size() + std::string_view(" (99999)").size() + 1 > limit) return {name, {}};
  return {name.substr(0, dot), std::move(extension)};
}

// The name for number `n` (0: no number), its stem cut to fit in `limit` bytes. Nothing when
// not a character of the stem would be left: the number and extension alone name no file of ours.
std::optional<std::string> numbered_name(const NameParts& parts, unsigned n, std::size_t limit) {
  const std::string suffix = n == 0 ? std::string() : " (" + std::to_string(n) + ")";
  const std::size_t kept = suffix.size() + parts.extension.size();
  const std::size_t room = limit > kept ? limit - kept : 0;
  std::string stem = cut_at_character(parts.stem, room);
  if (stem.empty()) return std::nullopt;
  return stem + suffix + parts.extension;
}

}  // namespace

std::string plain_file_name(std::string_view suggested) {
  const auto cut = suggested.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? suggested : suggested.substr(cut + 1));
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::optional<std::string> first_free_name(const std::string& name, std::size_t limit,
                                           const std::function<bool(const std::string&)>& taken) {
  const NameParts parts = split_name(name, limit);
  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    auto candidate = numbered_name(parts, n, limit);
    if (!candidate) return std::nullopt;
    // A stem cut down to "." or ".." would name the folder itself or its parent.
    if (*candidate == "." || *candidate == "..") continue;
    if (!taken(*candidate)) return candidate;
  }
  return std::nullopt;
}

std::size_t file_name_limit(const std::string& folder) {
#if defined(_WIN32)
  (void)folder;
  return kUsualNameLimit;
#else
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kUsualNameLimit;
#endif
}

bool entry_exists(const std::string& path) {
#if defined(_WIN32)
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
#else
  struct stat info;
  // Not followed: a link names an entry whatever it points at, or if it points nowhere.
  // Anything but "no such entry" (a name too long, a folder we may not read) counts as taken,
  // so only names we could see are free.
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
#endif
}

std::string reserve_download(const std::string& folder, std::string_view suggested) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string plain = plain_file_name(suggested);
  const std::size_t limit = file_name_limit(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto name = first_free_name(plain, limit, [&](const std::string& candidate) {
      return entry_exists(folder + "/" + candidate);
    });
    if (!name) return {};
    std::string path = folder + "/" + *name;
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
