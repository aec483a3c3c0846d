#pragma once
// Tray icons through the desktop's status-notifier host, with libayatana-appindicator3. The
// library is looked for when the first icon is made, not when the program starts: where it is
// missing, the program runs all the same and only making a tray icon fails, saying why.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "hull/ui.hpp"

namespace hull::gtk {

class GtkBackend;

class Trays {
 public:
  explicit Trays(GtkBackend& backend);
  ~Trays();
  Trays(const Trays&) = delete;
  Trays& operator=(const Trays&) = delete;

  Result<void> update(const TrayIcon& tray, const RgbaImage* fallback_icon);
  void remove(std::string_view id);
  // Menus changed: every icon's menu is drawn anew.
  void refresh_menus();

  struct Library;
  struct Shown;

 private:
  Result<const Library*> library();
  void set_menu(Shown& shown, std::shared_ptr<MenuNode> menu);
  void hear_menu_opening(Shown& shown);

  GtkBackend& backend_;
  std::unique_ptr<Library> library_;
  std::string library_error_;
  std::map<std::string, std::unique_ptr<Shown>, std::less<>> shown_;
  unsigned icon_files_ = 0;
};

}  // namespace hull::gtk
