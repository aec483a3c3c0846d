#pragma once
// Tray icons through the desktop's status-notifier host, with libayatana-appindicator3. The
// library is looked for when the first icon is made, not when the program starts: where it is
// missing, the program runs all the same and only making a tray icon fails, saying why.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "gtk.handle.hpp"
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
  bool make_indicator(Shown& shown, const std::string& icon_file);
  // Hands the indicator what the page last asked for.
  void show(Shown& shown, bool menu_changed);
  void expect_connection(Shown& shown);
  // True when the icon was made again and is to be checked once more.
  bool check_connection(Shown& shown);
  bool watcher_present();

  GtkBackend& backend_;
  std::unique_ptr<Library> library_;
  GObjectPtr<GDBusConnection> bus_;
  std::string library_error_;
  std::map<std::string, std::unique_ptr<Shown>, std::less<>> shown_;
  unsigned icon_files_ = 0;
};

}  // namespace hull::gtk
