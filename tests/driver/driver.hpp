#pragma once
// The end-to-end driver: watches the shell through its observer hook. Runs a script in the first
// loaded page (and once more in the next one when the script asks), records and dismisses the
// page's dialogs, answers file choosers, reports finished downloads and refused navigations, and
// serves a few helper routes under /__driver/ on the application origin. Linked only into
// tallvik-driver.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "observer.hpp"

namespace hull::gtk {
class GtkBackend;
}

namespace e2e {

struct DriverOptions {
  std::string script;  // body of an async function run in the page once it has loaded
  std::optional<std::string> downloads_dir;
  std::optional<std::string> screenshot_path;
  // Presses the primary button at (from_x, from_y), moves the pointer to (to_x, to_y) and
  // releases it there, in screen coordinates, while the event loop keeps running.
  std::function<void(int from_x, int from_y, int to_x, int to_y)> drag_pointer;
  // Moves the pointer to (x, y) on the screen and clicks the primary button there.
  std::function<void(int x, int y)> click_pointer;
  // Presses the keys (X key names such as "Control_L", "s") in order, then releases them.
  std::function<void(std::vector<std::string> keys)> press_keys;
};

class Driver final : public hull::Observer {
 public:
  explicit Driver(DriverOptions options);
  ~Driver() override;
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void attached(hull::Backend& backend) override;
  std::vector<std::string> page_scripts() override;
  void page_loaded(std::string_view webview_label) override;
  void navigation_refused(std::string_view webview_label, std::string_view uri) override;
  std::optional<hull::DialogAnswer> script_dialog(std::string_view webview_label,
                                                  const hull::ScriptDialog& dialog) override;
  std::optional<std::vector<std::string>> file_chooser(std::string_view webview_label) override;
  std::optional<std::string> downloads_folder() override;
  void download_finished(const std::string& path) override;
  bool serve(const hull::SchemeRequest& request, hull::SchemeResponder& responder) override;
  void stopping() override;

  // The outcome line is printed, the scratch folder removed, and the process ends.
  [[noreturn]] void exit_with(bool ok, const std::string& line);
  void script_done(bool ok, std::string line);

 private:
  const std::string& scratch_dir();
  void start_script();
  void answer_downloads();
  void send_click(double x, double y);
  void drag_files(std::vector<std::string> uris, double x, double y);

  DriverOptions options_;
  hull::gtk::GtkBackend* backend_ = nullptr;
  std::string page_label_;   // the web view the script runs in
  unsigned runs_ = 0;        // how often the script was started
  bool run_again_ = false;   // start it once more in the next page of that web view
  std::string scratch_dir_;  // made on first use, removed on every exit
  std::vector<std::string> dialogs_;
  std::vector<std::string> refused_navigations_;
  std::optional<std::vector<std::string>> next_choice_;  // empty: cancel
  std::deque<std::string> finished_downloads_;
  std::deque<hull::SchemeResponder> waiting_for_download_;
  std::string result_line_;
  bool result_ok_ = false;
};

}  // namespace e2e
