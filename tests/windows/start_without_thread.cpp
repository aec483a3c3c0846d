// tallvik's start-up in a process whose address space has no room left for an 8 MiB stack.
// Under Wine the program is a Linux process: it says that it waits, waits until the file named on
// its command line exists (the caller lowers its Linux address-space limit meanwhile), reserves
// whatever address space is still free, keeping back 4 MiB, and then starts.
#include <windows.h>

#include <cstddef>
#include <cstdio>

#include "lib.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  std::printf("waiting\n");  // the caller may lower the limit from now on
  std::fflush(stdout);
  while (GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  // 4 MiB of room is enough for start-up, but not for the context thread's stack.
  void* room = VirtualAlloc(nullptr, 4 << 20, MEM_RESERVE, PAGE_NOACCESS);
  for (std::size_t size = std::size_t{1} << 40; size >= 64 * 1024;) {
    if (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS) == nullptr) size /= 2;
  }
  VirtualFree(room, 0, MEM_RELEASE);
  tallvik::run();
  return 0;
}
