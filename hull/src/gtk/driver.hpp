#pragma once
// Test hooks for the end-to-end driver: runs a script in the loaded page, records and dismisses
// message boxes, answers file choosers, reports finished downloads, and serves a few helper
// routes under /__driver/ on the application origin. Exists only when DriverHooks were given.

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hull/builder.hpp"

namespace hull::gtk {

class App;
struct Window;

class Driver {
 public:
  Driver(App& app, DriverHooks hooks);
  ~Driver();

  void attach(Window& window);
  bool handles(WebKitURISchemeRequest* request, std::string_view path);
  void download_finished(const std::string& path);
  const std::string& downloads_dir() const { return downloads_dir_; }

  // Called from GLib callbacks.
  void on_load_finished(WebKitWebView* view);
  bool on_script_dialog(WebKitScriptDialog* dialog);
  bool on_file_chooser(WebKitFileChooserRequest* request);
  void on_script_done(WebKitWebView* view, GAsyncResult* result);
  void finish(WebKitWebView* view, bool ok, std::string line);
  // A real pointer click at a point of the main window's web view, in CSS pixels.
  void send_click(double x, double y);
  // Drags `uris` with the real pointer from a window of the driver's own onto the main
  // window's web view, through the window system's drag and drop.
  void drag_files(std::vector<std::string> uris, double x, double y);

 private:
  void answer_downloads();

  App& app_;
  DriverHooks hooks_;
  std::string downloads_dir_;
  std::string scratch_dir_;
  bool started_ = false;
  std::vector<std::string> dialogs_;
  std::optional<std::optional<std::string>> next_choice_;  // outer: set?, inner: null cancels
  std::deque<std::string> finished_downloads_;
  std::deque<WebKitURISchemeRequest*> waiting_for_download_;
  std::string result_line_;
  bool result_ok_ = false;
};

}  // namespace hull::gtk
