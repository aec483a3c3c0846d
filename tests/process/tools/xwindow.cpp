// A small X11 probe for the process-level checks:
//   xwindow find PID TIMEOUT_S  -> prints "<id> <width> <height> <icon-w>x<icon-h> <title>"
//                                  for the mapped top-level window of process PID or of
//                                  one of its descendants (an AppImage runs the program
//                                  as a grandchild)
//   xwindow close ID            -> asks the window to close, as a window manager would
//   xwindow wm-name ID          -> prints "<type> <text>" of the window's WM_NAME, the title
//                                  that tools reading only the ICCCM property see
//   xwindow painted ID TIMEOUT_S -> waits until the window shows a drawn page (many colours, not
//                                  a blank, single-colour or crashed web view)
//   xwindow watch TIMEOUT_S     -> prints "ready" once it listens, then counts the top-level
//                                  windows created until the sentinel's and prints "created N"
//   xwindow sentinel            -> creates the sentinel's window and exits
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_set>

namespace {

bool property_cardinal(Display* display, Window window, const char* name, unsigned long* first,
                       unsigned long* second) {
  Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom, 0, 2, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success ||
      !data || count == 0) {
    if (data) XFree(data);
    return false;
  }
  auto* values = reinterpret_cast<unsigned long*>(data);
  *first = values[0];
  if (second) *second = count > 1 ? values[1] : 0;
  XFree(data);
  return true;
}

std::string title_of(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

unsigned long parent_of(unsigned long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in parentheses may hold spaces; the parent follows the state after it.
  auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  unsigned long parent = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %lu", &state, &parent) != 2) return 0;
  return parent;
}

bool descends_from(unsigned long candidate, unsigned long ancestor) {
  for (int depth = 0; candidate > 1 && depth < 64; ++depth) {
    if (candidate == ancestor) return true;
    candidate = parent_of(candidate);
  }
  return false;
}

Window find_window(Display* display, Window root, unsigned long pid) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    unsigned long window_pid = 0;
    XWindowAttributes attributes;
    if (property_cardinal(display, children[i], "_NET_WM_PID", &window_pid, nullptr) &&
        descends_from(window_pid, pid) && XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// The sentinel's window is told apart by a geometry no toolkit window has.
constexpr int kSentinelX = 3, kSentinelY = 5, kSentinelWidth = 7, kSentinelHeight = 11;

// Every client that connects to draw something creates at least one child of the root window
// (the toolkit makes a hidden leader window even before its first real one), so counting the
// root's new children catches a program that merely used the display. The server reports them
// in the order they were made: once the sentinel's shows, every earlier one has been counted.
int watch(Display* display, int timeout_s) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  long created = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!XPending(display)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != CreateNotify || event.xcreatewindow.parent != root) continue;
    const XCreateWindowEvent& made = event.xcreatewindow;
    if (made.x == kSentinelX && made.y == kSentinelY && made.width == kSentinelWidth &&
        made.height == kSentinelHeight) {
      std::printf("created %ld\n", created);
      return 0;
    }
    ++created;
  }
  std::fprintf(stderr, "xwindow: the sentinel window never appeared\n");
  return 1;
}

// Whether the window shows a drawn page. The invoice page draws text, fields and borders in far
// more than a handful of colours; a blank or crashed web view shows one or two. The window's own
// contents are read (it is redirected off screen first), so windows of other tests lying on top
// of it cannot lend it their pixels.
bool painted(Display* display, Window window) {
  constexpr std::size_t kDrawnPage = 16;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
    return false;
  }
  Pixmap pixmap = XCompositeNameWindowPixmap(display, window);
  XImage* image =
      XGetImage(display, pixmap, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  std::unordered_set<unsigned long> colours;
  if (image) {
    for (int y = 0; y < image->height && colours.size() < kDrawnPage; y += 2)
      for (int x = 0; x < image->width; x += 2) colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
  }
  XFreePixmap(display, pixmap);
  return colours.size() >= kDrawnPage;
}

int sentinel(Display* display) {
  XCreateSimpleWindow(display, DefaultRootWindow(display), kSentinelX, kSentinelY, kSentinelWidth,
                      kSentinelHeight, 0, 0, 0);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Under a loaded test run the private X server has, rarely (twice in several thousand), refused
  // a connection with no reason given; a refused probe would fail a check that has nothing to do
  // with it. Each refusal is reported, and the probe tries again a few times.
  Display* display = nullptr;
  for (int attempt = 1; attempt <= 4 && !display; ++attempt) {
    display = XOpenDisplay(nullptr);
    if (display) break;
    std::fprintf(stderr, "xwindow: the display %s refused the connection (attempt %d)\n",
                 XDisplayName(nullptr), attempt);
    std::this_thread::sleep_for(std::chrono::milliseconds(250 * attempt));
  }
  if (!display) {
    std::fprintf(stderr, "xwindow: no display\n");
    return 2;
  }
  // Other programs' windows come and go while we look at them; a vanished one is not an error.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "find" && argc == 4) {
    const unsigned long pid = std::strtoul(argv[2], nullptr, 10);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    while (std::chrono::steady_clock::now() < deadline) {
      if (Window window = find_window(display, DefaultRootWindow(display), pid)) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        unsigned long icon_w = 0, icon_h = 0;
        property_cardinal(display, window, "_NET_WM_ICON", &icon_w, &icon_h);
        std::printf("%lu %d %d %lux%lu %s\n", window, attributes.width, attributes.height, icon_w,
                    icon_h, title_of(display, window).c_str());
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "xwindow: no window of process %lu\n", pid);
    return 1;
  }
  if (command == "close" && argc == 3) {
    const Window window = std::strtoul(argv[2], nullptr, 10);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Wait for the server to have handled the request: a client that leaves right after writing
    // it can have it dropped (Xvfb lost about one close request in five that way).
    XSync(display, False);
    return 0;
  }
  if (command == "wm-name" && argc == 3) {
    const Window window = std::strtoul(argv[2], nullptr, 10);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        type == None || !data) {
      if (data) XFree(data);
      std::fprintf(stderr, "xwindow: window %lu has no WM_NAME\n", window);
      return 1;
    }
    char* type_name = XGetAtomName(display, type);
    std::printf("%s %.*s\n", type_name, static_cast<int>(count), reinterpret_cast<char*>(data));
    XFree(type_name);
    XFree(data);
    return 0;
  }
  if (command == "painted" && argc == 4) {
    const Window window = std::strtoul(argv[2], nullptr, 10);
    int event_base = 0, error_base = 0;
    if (!XCompositeQueryExtension(display, &event_base, &error_base)) {
      std::fprintf(stderr, "xwindow: the display has no Composite extension\n");
      return 2;
    }
    XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
    XSync(display, False);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    while (std::chrono::steady_clock::now() < deadline) {
      if (painted(display, window)) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "xwindow: window %lu was never drawn\n", window);
    return 1;
  }
  if (command == "watch" && argc == 3) return watch(display, std::atoi(argv[2]));
  if (command == "sentinel" && argc == 2) return sentinel(display);
  std::fprintf(stderr,
               "usage: xwindow find PID TIMEOUT_S | close ID | wm-name ID | painted ID TIMEOUT_S | "
               "watch TIMEOUT_S | sentinel\n");
  return 2;
}
