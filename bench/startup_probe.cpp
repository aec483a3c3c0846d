// Start-up of one program as the user sees it, measured from outside through the X server:
//   startup_probe PROGRAM [ARG...]
// Starts PROGRAM, waits for the MapNotify of its top-level window (found by _NET_WM_PID), then
// looks at the window's pixels after every change the X server reports (XDamage) until the invoice
// is painted: at least kInkPixels dark pixels, which only the page's text gives. At that moment and
// one second later it sums the proportional set size (PSS) of the program and every process it
// started (the web engine's web and network processes). Prints one line:
//   mapped_ms painted_ms pss_painted_kib pss_later_kib processes
// then ends the process tree and waits until every one of its processes is gone, so runs do not
// overlap. Exit status 1 when the window is not mapped or painted within kTimeout.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(30);
// The invoice's text is about 6,500 dark pixels and arrives in one frame; the window before it
// (empty, then a blank white web view) has none.
constexpr long kInkPixels = 3000;
constexpr int kDarkLuma = 128;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<unsigned long> window_pid(Display* display, Window window) {
  static const Atom kPid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> pid;
  if (XGetWindowProperty(display, window, kPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && count == 1) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// Dark pixels of the window as it is on screen now.
long ink(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  long dark = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      if ((r * 299 + g * 587 + b * 114) / 1000 < kDarkLuma) ++dark;
    }
  }
  XDestroyImage(image);
  return dark;
}

// The process and all its descendants, from the parent links in /proc.
std::vector<pid_t> process_tree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so read after the last
      // ')'.
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      char state;
      pid_t ppid;
      if (rest >> state >> ppid) parent[pid] = ppid;
    }
    closedir(proc);
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, ppid] : parent) {
      if (ppid == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

// Proportional and private (unique) set size of one process, in KiB. PSS shares each library page
// among every process that maps it, so on a busy machine it moves with what else runs; USS
// counts only pages no other process holds.
struct Memory {
  long pss = 0;
  long uss = 0;
};

Memory memory_kib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  Memory memory;
  std::string name;
  long value = 0;
  while (rollup >> name) {
    if (name == "Pss:" || name == "Private_Clean:" || name == "Private_Dirty:") {
      rollup >> value;
      (name == "Pss:" ? memory.pss : memory.uss) += value;
    }
    rollup.ignore(1 << 16, '\n');
  }
  return memory;
}

Memory tree_memory_kib(pid_t root, std::size_t* processes) {
  Memory total;
  const auto tree = process_tree(root);
  for (const pid_t pid : tree) {
    const Memory one = memory_kib(pid);
    total.pss += one.pss;
    total.uss += one.uss;
  }
  if (processes) *processes = tree.size();
  return total;
}

// Ends every process of the tree and returns once all of them are gone.
void end_tree(pid_t root) {
  std::vector<int> handles;
  for (const pid_t pid : process_tree(root)) {
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) handles.push_back(handle);
    kill(pid, SIGKILL);
  }
  waitpid(root, nullptr, 0);
  for (const int handle : handles) {
    pollfd exited{handle, POLLIN, 0};
    poll(&exited, 1, 10000);
    close(handle);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_probe PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_probe: no X display\n");
    return 2;
  }
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "startup_probe: the X server has no DAMAGE extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  // Every change to the screen, so drawing into the program's child windows counts as well.
  const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  XSync(display, False);

  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "startup_probe: cannot start %s\n", argv[1]);
    return 2;
  }

  Window window = None;
  double mapped_ms = -1, painted_ms = -1;
  const int connection = ConnectionNumber(display);
  while (painted_ms < 0) {
    if (!XPending(display)) {
      const auto left = kTimeout - (Clock::now() - start);
      if (left <= Clock::duration::zero()) break;
      pollfd readable{connection, POLLIN, 0};
      poll(&readable, 1,
           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) +
               1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && window == None && !event.xmap.override_redirect &&
        window_pid(display, event.xmap.window) == static_cast<unsigned long>(child)) {
      mapped_ms = ms_since(start);
      window = event.xmap.window;
    } else if (event.type == damage_event + XDamageNotify) {
      XDamageSubtract(display, damage, None, None);
      if (window != None && ink(display, window) >= kInkPixels) painted_ms = ms_since(start);
    }
  }
  if (painted_ms < 0) {
    std::fprintf(stderr, "startup_probe: %s was %s within %lld s\n", argv[1],
                 window == None ? "not mapped" : "not painted",
                 static_cast<long long>(kTimeout.count()));
    end_tree(child);
    return 1;
  }
  std::size_t processes = 0;
  const Memory painted = tree_memory_kib(child, &processes);
  // The one fixed wait: memory a second on, once the first burst of work has settled.
  const auto later = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < later) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(later - Clock::now());
    poll(nullptr, 0, static_cast<int>(left.count()) + 1);
  }
  const Memory later_memory = tree_memory_kib(child, nullptr);
  std::printf("%.1f %.1f %ld %ld %ld %ld %zu\n", mapped_ms, painted_ms, painted.pss,
              later_memory.pss, painted.uss, later_memory.uss, processes);
  std::fflush(stdout);
  end_tree(child);
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
