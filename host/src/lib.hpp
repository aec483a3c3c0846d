#pragma once
// Start-up of tallvik and its one command of its own.

#include <string>
#include <string_view>

#include "config.hpp"
#include "hull/builder.hpp"
#include "hull/ipc.hpp"

namespace tallvik {

// What may differ between the real program and the programs that test its start-up.
struct StartOptions {
  std::string_view version_text = kVersionText;
  hull::Observer* observer = nullptr;  // test programs watch the shell through it
};

// Builds the application context and hands it to the shell; does not return in normal operation.
void run(const StartOptions& options = {});

// The application's command handler: answers "greet", declines every other command.
bool handle_command(hull::Invoke call);

std::string greet(std::string_view name);

}  // namespace tallvik
