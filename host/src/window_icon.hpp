#pragma once

#include "hull/context.hpp"

namespace tallvik {

// The logo at 32 x 32, converted to RGBA when the program is built.
extern const hull::Image kWindowIcon;

}  // namespace tallvik
