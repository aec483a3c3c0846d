// tallvik's start-up in a process whose address space has no room left for an 8 MiB stack.
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "lib.hpp"

int main() {
  std::ifstream status("/proc/self/status");
  std::string key;
  unsigned long kib = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kib;
      break;
    }
  }
  const rlim_t limit = (kib + 4 * 1024) * 1024;  // 4 MiB of room: enough for start-up, not a stack
  const rlimit address_space{limit, limit};
  setrlimit(RLIMIT_AS, &address_space);
  tallvik::run();
  return 0;
}
