// tallvik's start-up with a package version that does not parse.
#include "lib.hpp"

int main() {
  tallvik::run({.version_text = "0.1", .observer = nullptr});
  return 0;
}
