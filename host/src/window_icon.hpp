#pragma once

#include "hull/context.hpp"

namespace tallvik {

// The default window icon, converted to RGBA when the program is built: the logo at 32 x 32 on
// Linux, the icon group's own 16 x 16 image on Windows.
extern const hull::Image kWindowIcon;

}  // namespace tallvik
