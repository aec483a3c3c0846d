/*
 * Supplies the shell's built-in plug-ins; the App argument goes unused.
 */
#include "app.hpp"
#include "builtin.hpp"

namespace hull::gtk {

std::vector<std::unique_ptr<Plugin>> builtin_plugins(App&) { return builtin::make_all(); }

}  // namespace hull::gtk
