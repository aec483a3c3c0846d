#include "hull/thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstddef>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>

#include "hull/fatal.hpp"

namespace {

constexpr std::size_t kStack = 8 * 1024 * 1024;

struct Names {
  std::string reported;  // as fatal reports show it
  std::string system;    // as the kernel keeps it
};

#if defined(__linux__)
// Only Linux builds give the thread its name at the system level too.
TEST(Thread, NameIsVisibleInsideTheThread) {
  const std::string name = "tallvik-create-generated-context";
  auto spawned = hull::spawn_thread<Names>(name, kStack, [] {
    char system[16] = {};
    pthread_getname_np(pthread_self(), system, sizeof system);
    return Names{std::string(hull::current_thread_name()), system};
  });
  ASSERT_TRUE(spawned.ok()) << spawned.error().message;
  std::optional<Names> names = spawned.value().join();
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->reported, name);
  // The kernel keeps 15 bytes; reports keep the whole name.
  EXPECT_EQ(names->system, name.substr(0, 15));
}

TEST(Thread, SystemNameIsNotCutInsideACharacter) {
  // 14 ASCII bytes, then a two-byte character that would straddle the 15-byte limit.
  const std::string name = "abcdefghijklmn\xC3\xA9z";
  auto spawned = hull::spawn_thread<std::string>(name, kStack, [] {
    char system[16] = {};
    pthread_getname_np(pthread_self(), system, sizeof system);
    return std::string(system);
  });
  ASSERT_TRUE(spawned.ok());
  EXPECT_EQ(spawned.value().join(), std::optional<std::string>("abcdefghijklmn"));
}
#endif

TEST(Thread, MoveOnlyResultAndBodyAreMovedThrough) {
  auto input = std::make_unique<int>(41);
  auto spawned = hull::spawn_thread<std::unique_ptr<int>>("mover", kStack,
                                                          [input = std::move(input)]() mutable {
                                                            ++*input;
                                                            return std::move(input);
                                                          });
  ASSERT_TRUE(spawned.ok());
  std::optional<std::unique_ptr<int>> result = spawned.value().join();
  ASSERT_TRUE(result.has_value());
  ASSERT_NE(*result, nullptr);
  EXPECT_EQ(**result, 42);
}

std::size_t stack_size_seen_by_thread(std::size_t asked) {
  auto spawned = hull::spawn_thread<std::size_t>("stack-probe", asked, [] {
    std::size_t size = 0;
#if defined(_WIN32)
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    size = high - low;
#else
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &size);
      pthread_attr_destroy(&attributes);
    }
#endif
    return size;
  });
  if (!spawned.ok()) return 0;
  return spawned.value().join().value_or(0);
}

TEST(Thread, StackIsExactlyTheSizeAskedFor) {
  EXPECT_EQ(stack_size_seen_by_thread(8388608), 8388608u);
  // 8 MiB is a common default too, so a larger size shows that the request is honoured. (glibc
  // hands a new thread a cached stack up to four times the size asked for; 33 MiB is more than
  // four times 8 MiB, so this probe's stack is never reused for the one above.)
  EXPECT_EQ(stack_size_seen_by_thread(std::size_t{33} << 20), std::size_t{33} << 20);
}

TEST(Thread, FailureEndsTheThreadWithAReportNamingIt) {
  const auto where = std::source_location::current();
  testing::internal::CaptureStderr();
  auto spawned = hull::spawn_thread<int>("context-builder", kStack, [where]() -> int {
    throw hull::Failure("an unexpected error occurred", "bad version", where);
  });
  ASSERT_TRUE(spawned.ok());
  const std::optional<int> result = spawned.value().join();
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(written, hull::fatal_report("context-builder", where, "an unexpected error occurred",
                                        "bad version"));
  EXPECT_EQ(written.rfind("thread 'context-builder' failed at ", 0), 0u) << written;
}

TEST(Thread, OtherExceptionsAlsoEndTheThreadWithAReport) {
  testing::internal::CaptureStderr();
  auto spawned = hull::spawn_thread<int>("thrower", kStack,
                                         []() -> int { throw std::runtime_error("disk on fire"); });
  ASSERT_TRUE(spawned.ok());
  const std::optional<int> result = spawned.value().join();
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(written.rfind("thread 'thrower' failed at ", 0), 0u) << written;
  EXPECT_NE(written.find(":\ndisk on fire\n"), std::string::npos) << written;
}

TEST(Thread, RefusedThreadIsAnErrorWithTheSystemText) {
  // No system can map a stack this large, so creation fails instead of the thread running.
  const std::size_t absurd = std::size_t{1} << 62;
  bool ran = false;
  auto spawned = hull::spawn_thread<int>("never", absurd, [&ran] {
    ran = true;
    return 0;
  });
  ASSERT_FALSE(spawned.ok());
  EXPECT_FALSE(ran);
  EXPECT_FALSE(spawned.error().message.empty());
  EXPECT_EQ(spawned.error().message.find("Success"), std::string::npos);
}

}  // namespace
