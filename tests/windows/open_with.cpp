// Asks the Win32 back end to open TARGET with PROGRAM, as the opener's "open with" does, and
// prints the outcome: "opened" or the error.
#include <cstdio>
#include <string>

#include "backend.hpp"
#include "win32/win32.text.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::unique_ptr<hull::Backend> backend = hull::make_backend();
  backend->initialize();
  backend->open_url(hull::win32::narrow(argv[1]), hull::win32::narrow(argv[2]),
                    [&](hull::Result<void> outcome) {
                      std::printf("%s\n", outcome ? "opened" : outcome.error().message.c_str());
                      std::fflush(stdout);
                      backend->quit();
                    });
  backend->run();
  return 0;
}
