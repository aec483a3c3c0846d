// The ELF part of an AppImage: the squashfs image of the AppDir is appended right after this
// program's section header table. Run, it mounts that image through FUSE (or, where FUSE is not
// usable, extracts it into a private temporary folder), runs the AppDir's AppRun with the
// arguments it was given, and unmounts or removes the folder when AppRun ends.
//
//   --appimage-extract           unpack the image into ./squashfs-root and stop
//   --appimage-extract-and-run   extract to a temporary folder instead of mounting
//   --appimage-offset            print where the image starts
//
// It links libfuse3, libsquashfuse and the decompressors statically, so it needs nothing but the
// C library: it has to start on a system where FUSE is missing, to say so and fall back.

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <squashfuse/ll.h>
#include <squashfuse/squashfuse.h>
}

namespace {

// Tools that look for AppImages read these sections; they stay empty (zero-filled) here: the image
// carries no update information and no signature.
[[gnu::section(".upd_info"), gnu::used, gnu::retain]] const char kUpdateInfo[1024] = {};
// gnu::used and gnu::retain keep these unreferenced arrays, and so their sections, in the linked
// file.
[[gnu::section(".sha256_sig"), gnu::used, gnu::retain]] const char kSignature[1024] = {};

// Options are recognised only as the first argument.
constexpr std::string_view kExtractOption = "--appimage-extract";
constexpr std::string_view kExtractAndRunOption = "--appimage-extract-and-run";
constexpr std::string_view kOffsetOption = "--appimage-offset";

void report(const std::string& message) {
  std::fprintf(stderr, "AppImage runtime: %s\n", message.c_str());
}

std::string errno_text() { return std::strerror(errno); }

// Owns one descriptor, with -1 meaning none. It closes the descriptor when it goes, unless release
// has handed it to code that closes it itself.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// sqfs_destroy runs only after sqfs_init has succeeded.
class Squashfs {
 public:
  Squashfs() = default;
  Squashfs(const Squashfs&) = delete;
  Squashfs& operator=(const Squashfs&) = delete;
  ~Squashfs() {
    if (open_) sqfs_destroy(&fs_);
  }
  bool open(int fd, std::uint64_t offset) {
    open_ = sqfs_init(&fs_, fd, offset) == SQFS_OK;
    return open_;
  }
  sqfs* get() { return &fs_; }

 private:
  sqfs fs_{};
  bool open_ = false;
};

std::optional<std::string> own_path() {
  std::vector<char> buffer(4096);
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The image starts where the ELF file ends, and the section header table comes last in it.
std::optional<std::uint64_t> image_offset(int fd) {
  Elf64_Ehdr header{};
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return {};
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  // The image starts right after the section header table, e.g. e_shoff 10000 with 30 entries of
  // 64 bytes gives 10000 + 1920 = 11920. Only 64-bit little-endian ELF files are accepted.
  std::uint64_t offset = header.e_shoff + std::uint64_t{header.e_shentsize} * header.e_shnum;
  char magic[4] = {};
  if (::pread(fd, magic, sizeof magic, static_cast<off_t>(offset)) != 4) return std::nullopt;
  // "hsqs" is the squashfs superblock magic as stored on disk.
  if (std::memcmp(magic, "hsqs", 4) != 0) return std::nullopt;
  return offset;
}

// ---- extraction --------------------------------------------------------------------------------

class Extractor {
 public:
  explicit Extractor(sqfs* fs) : fs_(fs) {}

  bool extract_root(int target_dir) {
    sqfs_inode root{};
    if (sqfs_inode_get(fs_, &root, sqfs_inode_root(fs_)) != SQFS_OK) return fail("no root folder");
    return extract_dir(root, target_dir);
  }

 private:
  bool fail(const std::string& message) {
    report("cannot extract: " + message);
    return false;
  }

  // Names come from the image: only plain names, created relative to their parent folder and
  // never through a symbolic link, so a crafted image cannot write outside the target folder.
  static bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
  }

  bool extract_dir(sqfs_inode& inode, int dir_fd) {
    sqfs_dir dir{};
    // The walk stops at the first failing entry. sqfs_dir_next returns false both at the end and
    // on error, and `error` tells the two apart.
    if (sqfs_dir_open(fs_, &inode, &dir, 0) != SQFS_OK) return fail("unreadable folder");
    sqfs_name name_buffer{};
    sqfs_dir_entry entry{};
    sqfs_dentry_init(&entry, name_buffer);
    sqfs_err error = SQFS_OK;
    while (sqfs_dir_next(fs_, &dir, &entry, &error)) {
      std::string name = sqfs_dentry_name(&entry);
      if (!plain_name(name)) return fail("bad entry name '" + name + "'");
      sqfs_inode child{};
      if (sqfs_inode_get(fs_, &child, sqfs_dentry_inode(&entry)) != SQFS_OK)
        return fail("unreadable entry " + name);
      if (!extract_entry(child, dir_fd, name)) return false;
    }
    if (error != SQFS_OK) return fail("unreadable folder");
    return true;
  }

  bool extract_entry(sqfs_inode& inode, int dir_fd, const std::string& name) {
    mode_t mode = inode.base.mode;
    switch (mode & S_IFMT) {
      case S_IFDIR: {
        // A folder is created 0700 so it can be filled even if the image marks it read-only; its
        // own mode is set only after its contents are in. EEXIST is accepted so extraction can go
        // into an existing tree.
        if (::mkdirat(dir_fd, name.c_str(), 0700) != 0 && errno != EEXIST)
          return fail(name + ": " + errno_text());
        // O_NOFOLLOW makes opening fail on a symbolic link at this name rather than follow it out
        // of the target.
        FileDescriptor child(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
        if (!child) return fail(name + ": " + errno_text());
        if (!extract_dir(inode, child.get())) return false;
        ::fchmod(child.get(), mode & 0777);
        return true;
      }
      case S_IFREG:
        return extract_file(inode, dir_fd, name, mode & 0777);
      case S_IFLNK: {
        // The buffer is one byte longer than the link and zero-filled, so the target always ends
        // with a zero for symlinkat.
        std::vector<char> target(inode.xtra.symlink_size + 1);
        std::size_t size = target.size();
        if (sqfs_readlink(fs_, &inode, target.data(), &size) != SQFS_OK)
          return fail("unreadable link " + name);
        // symlinkat fails on an existing name, so an older file or link there is removed first;
        // folders are kept.
        remove_existing(dir_fd, name);
        if (::symlinkat(target.data(), dir_fd, name.c_str()) != 0)
          return fail(name + ": " + errno_text());
        return true;
      }
      default:
        // Entries of other kinds are skipped without error.
        return true;  // devices and pipes have no place in an AppDir
    }
  }

  static void remove_existing(int dir_fd, const std::string& name) {
    struct stat existing {};
    if (::fstatat(dir_fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(existing.st_mode))
      ::unlinkat(dir_fd, name.c_str(), 0);
  }

  bool extract_file(sqfs_inode& inode, int dir_fd, const std::string& name, mode_t mode) {
    // After the removal, O_EXCL with O_NOFOLLOW only ever creates a fresh file and never writes
    // through a link made in between. The file starts as 0600 and gets its own mode after writing.
    remove_existing(dir_fd, name);
    FileDescriptor out(
        ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return fail(name + ": " + errno_text());
    std::vector<char> buffer(1 << 20);
    const auto file_size = static_cast<sqfs_off_t>(inode.xtra.reg.file_size);
    // Copies in 1 MiB pieces: a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB. `size` is in and
    // out: the amount asked for, then the amount read. A zero read counts as failure so the loop
    // cannot spin forever.
    for (sqfs_off_t done = 0; done < file_size;) {
      sqfs_off_t size =
          std::min<sqfs_off_t>(static_cast<sqfs_off_t>(buffer.size()), file_size - done);
      if (sqfs_read_range(fs_, &inode, done, &size, buffer.data()) != SQFS_OK || size <= 0)
        return fail("unreadable file " + name);
      // write may take less than asked or be interrupted, so the loop writes the rest and retries
      // on EINTR.
      for (sqfs_off_t written = 0; written < size;) {
        ssize_t n =
            ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(size - written));
        if (n < 0) {
          if (errno == EINTR) continue;
          return fail(name + ": " + errno_text());
        }
        written += n;
      }
      done += size;
    }
    if (::fchmod(out.get(), mode) != 0) return fail(name + ": " + errno_text());
    return true;
  }

  sqfs* fs_;
};

bool extract(int image_fd, std::uint64_t offset, const std::string& target) {
  Squashfs fs;
  if (!fs.open(image_fd, offset)) {
    report("the appended image is not a readable squashfs");
    return false;
  }
  // An existing folder is reused, as for a second --appimage-extract into squashfs-root.
  if (::mkdir(target.c_str(), 0755) != 0 && errno != EEXIST) {
    report("cannot create " + target + ": " + errno_text());
    return false;
  }
  FileDescriptor dir(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) {
    report("cannot open " + target + ": " + errno_text());
    return false;
  }
  return Extractor(fs.get()).extract_root(dir.get());
}

// With FTW_DEPTH a folder is reported as FTW_DP after its contents and removed with rmdir; every
// other entry is unlinked. Returning 0 keeps the walk going past failures.
int remove_entry(const char* path, const struct stat*, int flag, struct FTW*) {
  if (flag == FTW_DP)
    ::rmdir(path);
  else
    ::unlink(path);
  return 0;
}

// FTW_PHYS removes symbolic links instead of following them, and FTW_MOUNT keeps the walk on one
// file system; 16 caps the descriptors nftw holds open.
void remove_tree(const std::string& path) {
  ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

std::string temporary_base() {
  const char* dir = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is used.
  if (dir && *dir == '/') return dir;
  return "/tmp";
}

std::optional<std::string> make_private_dir(const std::string& prefix) {
  std::string name = temporary_base() + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkdtemp replaces the XXXXXX with a unique name and creates the folder with mode 0700.
  if (!::mkdtemp(buffer.data())) {
    report("cannot create a folder under " + temporary_base() + ": " + errno_text());
    return std::nullopt;
  }
  return std::string(buffer.data());
}

// ---- running AppRun ----------------------------------------------------------------------------

pid_t g_app = 0;

void forward_signal(int signal) {
  // Relays a signal to AppRun. The check matters because kill with pid 0 would signal the whole
  // process group, and g_app is 0 whenever no AppRun is running.
  if (g_app > 0) ::kill(g_app, signal);
}

int run_app(const std::string& appdir, const std::string& image, int argc, char** argv,
            int first_argument) {
  // AppRun gets its own path as argv[0], then the arguments from `first_argument` on, so an option
  // the runtime used is not passed along.
  std::string app_run = appdir + "/AppRun";
  std::vector<char*> arguments;
  arguments.push_back(app_run.data());
  for (int i = first_argument; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);

  std::vector<char> cwd(4096);
  // getcwd returns null when the folder does not fit the buffer, and OWD is then left unset.
  const char* owd = ::getcwd(cwd.data(), cwd.size());

  pid_t child = ::fork();
  if (child < 0) {
    report("cannot start AppRun: " + errno_text());
    return 1;
  }
  // The variables are set in the child only, so the runtime's own environment is unchanged. If
  // execv fails, _exit ends the child without running exit handlers or flushing stdio buffers
  // copied from the parent.
  if (child == 0) {
    ::setenv("APPDIR", appdir.c_str(), 1);
    ::setenv("APPIMAGE", image.c_str(), 1);
    ::setenv("ARGV0", argv[0], 1);
    if (owd) ::setenv("OWD", owd, 1);
    ::execv(app_run.c_str(), arguments.data());
    report("cannot run " + app_run + ": " + errno_text());
    ::_exit(127);
  }
  g_app = child;
  // The handlers are set after the fork, so the child starts with the default ones. Without
  // SA_RESTART a relayed signal interrupts waitpid with EINTR, which the loop retries.
  struct sigaction action {};
  action.sa_handler = forward_signal;
  ::sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  g_app = 0;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal maps to the shell's convention: SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

int extract_and_run(int image_fd, std::uint64_t offset, const std::string& image, int argc,
                    char** argv, int first_argument) {
  // The folder is removed on every path after it is made, whether extraction or AppRun succeeded
  // or not; the image file is closed only once extraction has succeeded.
  auto dir = make_private_dir("appimage_extracted_");
  if (!dir) return 1;
  int status = 1;
  if (extract(image_fd, offset, *dir)) {
    ::close(image_fd);
    status = run_app(*dir, image, argc, argv, first_argument);
  }
  remove_tree(*dir);
  return status;
}

// The FUSE server runs in a child process; it tells the parent through `ready` whether the mount
// worked, then serves until the parent asks it to stop (SIGTERM) or dies.
[[noreturn]] void serve_fuse(const std::string& image, std::uint64_t offset,
                             const std::string& mountpoint, int ready) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Writes '0' so the parent's read returns at once instead of waiting. PR_SET_PDEATHSIG, set
  // before this, ends the server with SIGTERM if the parent dies.
  auto fail = [&](const std::string& message) {
    report(message);
    char no = '0';
    (void)!::write(ready, &no, 1);
    ::_exit(1);
  };
  sqfs_ll* ll = sqfs_ll_open(image.c_str(), offset);
  if (!ll) fail("cannot read the appended image");

  // Only reading operations are set; the zeroed rest are unsupported.
  fuse_lowlevel_ops ops{};
  ops.getattr = sqfs_ll_op_getattr;
  ops.opendir = sqfs_ll_op_opendir;
  ops.releasedir = sqfs_ll_op_releasedir;
  ops.readdir = sqfs_ll_op_readdir;
  ops.lookup = sqfs_ll_op_lookup;
  ops.open = sqfs_ll_op_open;
  ops.create = sqfs_ll_op_create;
  ops.release = sqfs_ll_op_release;
  ops.read = sqfs_ll_op_read;
  ops.readlink = sqfs_ll_op_readlink;
  ops.listxattr = sqfs_ll_op_listxattr;
  ops.getxattr = sqfs_ll_op_getxattr;
  ops.forget = sqfs_ll_op_forget;
  ops.statfs = stfs_ll_op_statfs;

  std::string fsname = "fsname=" + image;
  // libfuse treats commas in an option value as separators; an odd image name gets a plain one.
  if (fsname.find(',') != std::string::npos) fsname = "fsname=appimage";
  // The mount is read-only, with device files and set-user-ID bits ignored; FUSE_ARGS_INIT counts
  // the five entries before the null.
  const char* fuse_argv[] = {"appimage", "-o", "ro,nodev,nosuid", "-o", fsname.c_str(), nullptr};
  fuse_args args = FUSE_ARGS_INIT(5, const_cast<char**>(fuse_argv));
  sqfs_ll_chan channel{};
  if (sqfs_ll_mount(&channel, mountpoint.c_str(), &args, &ops, sizeof ops, ll) != SQFS_OK)
    fail("cannot mount the image through FUSE");
  fuse_opt_free_args(&args);

  int status = 1;
  // '1' is sent only once the signal handlers are in place, so the parent's SIGTERM ends
  // fuse_session_loop and the image is then unmounted.
  if (fuse_set_signal_handlers(channel.session) == 0) {
    char yes = '1';
    (void)!::write(ready, &yes, 1);
    ::close(ready);
    status = fuse_session_loop(channel.session) == 0 ? 0 : 1;
    fuse_remove_signal_handlers(channel.session);
  }
  sqfs_ll_unmount(&channel, mountpoint.c_str());
  ::_exit(status);
}

// Returns AppRun's status, or nothing when the image could not be mounted.
std::optional<int> mount_and_run(const std::string& image, std::uint64_t offset, int argc,
                                 char** argv) {
  // Without read and write access to /dev/fuse, mounting cannot work, and the caller falls back to
  // extraction.
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return std::nullopt;
  auto mountpoint = make_private_dir(".mount_");
  if (!mountpoint) return std::nullopt;

  int ready[2];
  // O_CLOEXEC keeps the pipe ends out of AppRun.
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    ::rmdir(mountpoint->c_str());
    return std::nullopt;
  }
  pid_t server = ::fork();
  if (server == 0) {
    ::close(ready[0]);
    serve_fuse(image, offset, *mountpoint, ready[1]);
  }
  ::close(ready[1]);
  char answer = '0';
  // If the server dies without writing, every write end is closed and read returns 0. A failed
  // fork gives -1. Either way it counts as "not mounted".
  ssize_t got = server > 0 ? ::read(ready[0], &answer, 1) : -1;
  ::close(ready[0]);
  if (got != 1 || answer != '1') {
    // The failed server is reaped before its mount folder is removed.
    if (server > 0) ::waitpid(server, nullptr, 0);
    ::rmdir(mountpoint->c_str());
    return std::nullopt;
  }

  // All user arguments go to AppRun. After it ends, the server is stopped and reaped before rmdir,
  // which cannot remove a folder that is still mounted.
  int status = run_app(*mountpoint, image, argc, argv, 1);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  ::rmdir(mountpoint->c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  auto image = own_path();
  if (!image) {
    report("cannot find my own file: " + errno_text());
    return 1;
  }
  FileDescriptor image_fd(::open(image->c_str(), O_RDONLY | O_CLOEXEC));
  if (!image_fd) {
    report("cannot open " + *image + ": " + errno_text());
    return 1;
  }
  auto offset = image_offset(image_fd.get());
  if (!offset) {
    report(*image + " carries no squashfs image after its ELF part");
    return 1;
  }

  // Without arguments, the first argument counts as empty and matches no option.
  std::string_view first = argc > 1 ? argv[1] : "";
  if (first == kOffsetOption) {
    std::printf("%llu\n", static_cast<unsigned long long>(*offset));
    return 0;
  }
  if (first == kExtractOption) {
    if (!extract(image_fd.get(), *offset, "squashfs-root")) return 1;
    std::printf("squashfs-root\n");
    return 0;
  }
  // release hands the open image to extract_and_run, which closes it; AppRun's arguments start
  // after the option.
  if (first == kExtractAndRunOption)
    return extract_and_run(image_fd.release(), *offset, *image, argc, argv, 2);
  // Any other --appimage- option is an error rather than an argument for AppRun.
  if (first.starts_with("--appimage-")) {
    report("unknown option " + std::string(first));
    return 1;
  }
  const char* forced = std::getenv("APPIMAGE_EXTRACT_AND_RUN");
  // APPIMAGE_EXTRACT_AND_RUN=1 skips FUSE altogether.
  if (forced && std::string_view(forced) == "1")
    return extract_and_run(image_fd.release(), *offset, *image, argc, argv, 1);

  if (auto status = mount_and_run(*image, *offset, argc, argv)) return *status;
  // Reached when /dev/fuse is unusable or the mount failed; AppRun has not run yet.
  report("FUSE is not available here; extracting to a temporary folder instead");
  return extract_and_run(image_fd.release(), *offset, *image, argc, argv, 1);
}
