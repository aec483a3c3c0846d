/*
 * Checks the fatal-error path. fatal_report formats a report that names the thread, the source
 * place and the message, with an optional detail. Failure keeps its message, its detail and the
 * place where it was built. current_thread_name gives "main" on the main thread and "<unnamed>" on
 * a plain std::thread. The death tests run fatal and the failing allocations in a child process
 * and match its exit status and its printed text: fatal exits with 101, while a failed allocation
 * aborts after printing the byte count.
 */
#include "hull/fatal.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <new>
#include <source_location>
#include <string>
#include <thread>

namespace {

TEST(Fatal, ReportNamesThreadPlaceMessageAndDetail) {
  const auto where = std::source_location::current();
  // The place is the source_location's file, line and column joined by colons, the same form the
  // report puts after "failed at".
  const std::string place = std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                            ":" + std::to_string(where.column());
  EXPECT_EQ(
      hull::fatal_report("main", where, "Failed to initialize gtk backend!", "no display"),
      "thread 'main' failed at " + place + ":\nFailed to initialize gtk backend!: no display\n");
  // An empty detail drops the ": " separator, so the second line of the report is the message
  // alone.
  EXPECT_EQ(hull::fatal_report("worker", where, "unable to create thread with 8MiB stack", ""),
            "thread 'worker' failed at " + place + ":\nunable to create thread with 8MiB stack\n");
}

TEST(Fatal, FailureKeepsMessageDetailAndThrowPlace) {
  // Taken one line above the Failure, so adding 1 gives the line where the Failure is constructed;
  // a line inserted between the two breaks the check.
  const unsigned line = std::source_location::current().line() + 1;
  const hull::Failure failure("an unexpected error occurred", "bad version");
  EXPECT_STREQ(failure.what(), "an unexpected error occurred");
  EXPECT_EQ(failure.message(), "an unexpected error occurred");
  EXPECT_EQ(failure.detail(), "bad version");
  // The recorded place must be this test's construction site, not a line inside the library.
  EXPECT_EQ(failure.where().line(), line);
  EXPECT_NE(std::string(failure.where().file_name()).find("fatal_test.cpp"), std::string::npos);
}

TEST(Fatal, ThreadNames) {
  // The test body runs on the main thread, which is reported as "main"; a plain std::thread has no
  // name, hence "<unnamed>".
  EXPECT_EQ(hull::current_thread_name(), "main");
  std::string elsewhere;
  std::thread([&elsewhere] { elsewhere = hull::current_thread_name(); }).join();
  EXPECT_EQ(elsewhere, "<unnamed>");
}

TEST(FatalDeathTest, FatalWritesTheReportAndExits101) {
  // The child's output must hold exactly the two report lines; ".+:.+" stands for the line and
  // column, which the pattern does not pin down.
  EXPECT_EXIT(hull::fatal("unable to create thread with 8MiB stack", "Resource unavailable"),
              testing::ExitedWithCode(101),
              // Only what both the POSIX and the simple (Windows) regular expressions know.
              "^thread 'main' failed at .*fatal_test\\.cpp:.+:.+:\n"
              "unable to create thread with 8MiB stack: Resource unavailable\n$");
}

TEST(FatalDeathTest, FatalWithoutDetailHasNoSeparator) {
  // Only the tail is anchored: the message must follow directly after the place's colon and
  // newline, with no trailing ": " when there is no detail.
  EXPECT_EXIT(hull::fatal("error while running the application"), testing::ExitedWithCode(101),
              ":\nerror while running the application\n$");
}

// Sizes no allocator can satisfy; volatile so the compiler cannot reason about the request.
std::size_t huge_size() {
  // 1 << 62 is 4611686018427387904, the number the abort message must print.
  volatile std::size_t size = std::size_t{1} << 62;
  return size;
}

// How std::abort() ends a process: a signal on POSIX systems, status 3 on Windows.
auto aborted() {
#if defined(_WIN32)
  return testing::ExitedWithCode(3);
#else
  return testing::KilledBySignal(SIGABRT);
#endif
}

TEST(FatalDeathTest, AllocationFailureAbortsWithTheSize) {
  const std::size_t size = huge_size();
  const std::string expected = "memory allocation of " + std::to_string(size) + " bytes failed\n";
  // The block is written to so the allocation has a use; the pattern is anchored at both ends, so
  // nothing else may be printed.
  EXPECT_EXIT(
      {
        char* block = new char[size];
        block[0] = 1;
      },
      aborted(), "^" + expected + "$");
  // The plain, nothrow and aligned forms of global operator new must each end the process with the
  // same message; the surrounding delete only gives the result a use.
  EXPECT_EXIT(::operator delete(::operator new(size)), aborted(), expected);
  // The nothrow forms end the process too instead of handing back a null pointer.
  EXPECT_EXIT(::operator delete(::operator new(size, std::nothrow)), aborted(), expected);
  EXPECT_EXIT(::operator delete(::operator new (size, std::align_val_t{64})), aborted(), expected);
}

TEST(Fatal, OrdinaryAllocationsStillWork) {
  // Ordinary sizes still go through normally: the over-aligned array honours its 256-byte
  // alignment and is freed with the matching aligned delete[].
  auto* aligned = new (std::align_val_t{256}) char[100];
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
  ::operator delete[](aligned, std::align_val_t{256});
  // A zero-length array new still returns a non-null pointer, as the language requires, and it is
  // freed with delete[].
  auto* empty = new char[0];
  EXPECT_NE(empty, nullptr);
  delete[] empty;
}

}  // namespace
