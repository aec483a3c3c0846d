// tallvik's start-up in a process whose address space has no room left for an 8 MiB stack.
#include <windows.h>

#include <cstddef>

#include "lib.hpp"

int main() {
  // 4 MiB of room is enough for start-up, but not for the context thread's stack.
  void* room = VirtualAlloc(nullptr, 4 << 20, MEM_RESERVE, PAGE_NOACCESS);
  for (std::size_t size = std::size_t{1} << 46; size >= 64 * 1024;) {
    if (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS) == nullptr) size /= 2;
  }
  VirtualFree(room, 0, MEM_RELEASE);
  tallvik::run();
  return 0;
}
