#include "lib.hpp"

// The command line is not ours to read: everything tallvik needs is compiled in.
int main() {
  tallvik::run();
  return 0;
}
