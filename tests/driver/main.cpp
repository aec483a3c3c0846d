// The end-to-end driver: tallvik's own start-up, watched by the driver library.
//   tallvik-driver SCRIPT.js [--downloads DIR] [--screenshot OUT.png]
// Runs SCRIPT.js in the loaded page as the body of an async function and prints one line,
// {"ok":true,"value":...} or {"ok":false,"error":"..."}; exits 0 or 1.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver.hpp"
#include "lib.hpp"

namespace {

// A real pointer drag through the X server, on a connection and thread of its own so the
// toolkit's loop keeps handling the events it causes.
void drag_pointer(int from_x, int from_y, int to_x, int to_y) {
  std::thread([=] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const auto pause = [&](int ms) {
      XFlush(display);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    XTestFakeMotionEvent(display, -1, from_x, from_y, CurrentTime);
    pause(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    pause(100);
    constexpr int kSteps = 20;
    for (int step = 1; step <= kSteps; ++step) {
      XTestFakeMotionEvent(display, -1, from_x + (to_x - from_x) * step / kSteps,
                           from_y + (to_y - from_y) * step / kSteps, CurrentTime);
      pause(30);
    }
    pause(200);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    pause(50);
    XCloseDisplay(display);
  }).detach();
}

// A real click, likewise from outside the toolkit.
void click_pointer(int x, int y) {
  std::thread([=] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
  }).detach();
}

void press_keys(std::vector<std::string> keys) {
  std::thread([keys = std::move(keys)] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    std::vector<KeyCode> codes;
    for (const auto& key : keys) {
      if (const KeySym sym = XStringToKeysym(key.c_str()); sym != NoSymbol) {
        codes.push_back(XKeysymToKeycode(display, sym));
      }
    }
    for (const KeyCode code : codes) {
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XFlush(display);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
      XTestFakeKeyEvent(display, *code, False, CurrentTime);
      XFlush(display);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    XCloseDisplay(display);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tallvik-driver SCRIPT.js [--downloads DIR] [--screenshot OUT.png]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::ostringstream script;
  script << in.rdbuf();

  e2e::DriverOptions options;
  options.script = script.str();
  options.drag_pointer = drag_pointer;
  options.click_pointer = click_pointer;
  options.press_keys = press_keys;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--downloads") {
      options.downloads_dir = argv[i + 1];
    } else if (flag == "--screenshot") {
      options.screenshot_path = argv[i + 1];
    } else {
      std::cerr << "unknown option " << flag << "\n";
      return 2;
    }
  }
  // Lives until the process ends inside the event loop.
  static e2e::Driver driver(std::move(options));
  tallvik::run({.observer = &driver});
  return 0;
}
