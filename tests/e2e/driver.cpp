// The end-to-end driver: tallvik's own start-up with test hooks.
//   tallvik-driver SCRIPT.js [--downloads DIR] [--screenshot OUT.png]
// Runs SCRIPT.js in the loaded page as the body of an async function and prints one line,
// {"ok":true,"value":...} or {"ok":false,"error":"..."}; exits 0 or 1.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "lib.hpp"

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

  hull::DriverHooks hooks;
  hooks.script = script.str();
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--downloads") {
      hooks.downloads_dir = argv[i + 1];
    } else if (flag == "--screenshot") {
      hooks.screenshot_path = argv[i + 1];
    } else {
      std::cerr << "unknown option " << flag << "\n";
      return 2;
    }
  }
  tallvik::run({.driver = std::move(hooks)});
  return 0;
}
