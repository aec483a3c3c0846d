#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>

#include "fatal_internal.hpp"

#if defined(_WIN32)
#include <malloc.h>
#endif

// ---- allocation ---------------------------------------------------------------------------------
// Every allocation failure ends the process at once with one line on standard error, the nothrow
// forms included: nothing in this program can carry on meaningfully without the memory it asked
// for, and an exception unwinding through a GLib callback would be worse than stopping here.
// Linked into each program explicitly (not part of any library), so a program states that it
// wants them and nothing that links the shell gets them by surprise.

namespace {

[[noreturn]] void allocation_failed(std::size_t size) noexcept {
  char line[64] = "memory allocation of ";
  constexpr std::size_t kPrefix = sizeof("memory allocation of ") - 1;
  char* end = std::to_chars(line + kPrefix, line + sizeof line, size).ptr;
  constexpr std::string_view kSuffix = " bytes failed\n";
  for (char c : kSuffix) *end++ = c;
  hull::detail::write_to_stderr(std::string_view(line, static_cast<std::size_t>(end - line)));
  std::abort();
}

void* allocate(std::size_t size) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) allocation_failed(size);
  return block;
}

void* allocate_aligned(std::size_t size, std::align_val_t align) noexcept {
  std::size_t alignment = static_cast<std::size_t>(align);
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* block = nullptr;
#if defined(_WIN32)
  block = ::_aligned_malloc(size == 0 ? 1 : size, alignment);
#else
  if (::posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) block = nullptr;
#endif
  if (block == nullptr) allocation_failed(size);
  return block;
}

void release(void* block) noexcept { std::free(block); }

void release_aligned(void* block) noexcept {
#if defined(_WIN32)
  ::_aligned_free(block);
#else
  std::free(block);
#endif
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocate_aligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release_aligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release_aligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release_aligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release_aligned(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release_aligned(block);
}
