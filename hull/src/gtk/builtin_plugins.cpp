#include "app.hpp"

namespace hull::gtk {

std::vector<std::unique_ptr<Plugin>> builtin_plugins(App&) { return {}; }

}  // namespace hull::gtk
