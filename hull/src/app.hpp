#pragma once
// The running application, the same on every platform: plug-ins, the permission authority, the
// pages' listeners, the run's invoke key, and every decision about what the back end reports
// (IPC dispatch, asset requests, navigation, downloads, drags, window closing). The back end
// (backend.hpp) carries these out with its toolkit. Lives until the process ends.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "builder_state.hpp"
#include "drag_drop.hpp"
#include "hull/acl.hpp"
#include "hull/context.hpp"
#include "hull/runtime.hpp"
#include "ipc_request.hpp"
#include "observer.hpp"
#include "scheme.hpp"

namespace hull {

// A download as the back end knows it: the web view whose page started it (empty when none) and
// the address it fetches.
struct DownloadSource {
  std::string webview_label;
  std::string url;
};

inline constexpr std::string_view kDownloadEvent = "hull://download";

class App final : public Runtime {
 public:
  App(Builder::State state, Context context, std::unique_ptr<Backend> backend);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App() override;

  // Everything before the event loop: the back end's engine and schemes, the invoke key, the
  // assets and the plug-ins.
  Result<void> start();
  // Opens the configured windows once the loop runs and returns when the last one closed.
  void run();

  // ---- what the back end reports --------------------------------------------------------
  void serve_asset_request(SchemeRequest request, SchemeResponder responder);
  void serve_ipc_request(SchemeRequest request, SchemeResponder responder);
  // Whether a frame of a web view may start going to `uri`, asked before anything is requested.
  // The toolkit may not say which frame, so this holds for every frame: only addresses of the
  // application origin, and blob: URLs that the page made (its downloads). A refused navigation
  // leaves the page as it is.
  bool allows_navigation(std::string_view webview_label, std::string_view uri);
  // Whether the main frame of a web view may show the document that arrived for `uri`, asked
  // before it replaces the page: only one from the application origin.
  bool allows_page(std::string_view webview_label, std::string_view uri);
  // No page of ours opens a second window.
  bool allows_new_windows() const { return false; }
  // A new page replaced the old one in that web view (its listeners went with it).
  void page_committed(std::string_view webview_label);
  void page_loaded(std::string_view webview_label);
  void window_closed(std::string_view label);
  void drag(std::string_view webview_label, DragStage stage, const std::vector<std::string>& paths,
            double x, double y);
  std::optional<DialogAnswer> script_dialog(std::string_view webview_label,
                                            const ScriptDialog& dialog);
  std::optional<std::vector<std::string>> file_chooser(std::string_view webview_label);
  // A claimed, empty file for the download to land in; empty to cancel the download.
  std::string download_destination(std::string_view suggested_name);
  // How a download ended, told to the page that started it as the event "hull://download" with
  // {"url", "outcome": "finished" | "failed"}: a page that offers a file must not claim success
  // for one that was never stored. `path` is the claimed file, empty when none was claimed.
  void download_finished(const DownloadSource& source, const std::string& path);
  void download_failed(const DownloadSource& source, const std::string& path);

  // ---- IPC ------------------------------------------------------------------------------
  struct Caller {
    std::string window_label;
    std::string webview_label;
    Origin origin;
  };
  // Checks the call against the authority and hands it to its plug-in or to the command
  // handler; the answer goes through the call's resolver.
  void dispatch(Invoke invoke, const Caller& caller);

  const std::string& invoke_key() const { return invoke_key_; }
  const Context& context() const { return context_; }
  Backend& backend() { return *backend_; }

  // ---- Runtime --------------------------------------------------------------------------
  AppFacts app_facts() const override;
  void open_url(std::string url, std::optional<std::string> program, Done done) override;
  void open_path(std::string path, std::optional<std::string> program, Done done) override;
  void reveal_items(std::vector<std::string> paths, Done done) override;
  Result<std::string> directory(BaseDirectory directory) const override;
  std::string current_directory() const override;
  std::vector<std::string> window_labels() const override;
  std::optional<WindowInfo> window_info(std::string_view label) const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> current_monitor(std::string_view window_label) const override;
  std::optional<PhysicalPosition> cursor_position() const override;
  bool toggle_maximize(std::string_view window_label) override;
  std::vector<WebviewInfo> webviews() const override;
  Result<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) const override;
  Result<RgbaImage> load_image(const std::string& path) const override;
  Result<void> set_window_menu(std::string_view window_label,
                               std::shared_ptr<MenuNode> menu) override;
  Result<void> popup_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu,
                          std::optional<std::pair<double, double>> at) override;
  void menus_changed() override;
  Result<void> update_tray(const TrayIcon& tray) override;
  void remove_tray(std::string_view id) override;

 protected:
  void evaluate_script(std::string_view webview_label, const std::string& script) override;

 private:
  // Bodies from this size up are parsed away from the main thread.
  static constexpr std::size_t kParseAsideFrom = std::size_t{1} << 20;

  void create_windows();
  void answer_ipc_request(Result<IpcRequest> parsed, const SchemeRequest& request,
                          SchemeResponder responder);
  void refuse_navigation(std::string_view webview_label, std::string_view uri);
  const WindowConfig* config_of(std::string_view label) const;

  Context context_;
  Builder::State state_;
  std::unique_ptr<Backend> backend_;
  std::string invoke_key_;                       // per run; never logged or shown
  std::vector<std::string> windows_;             // labels of the open windows, in opening order
  std::optional<RgbaImage> fallback_tray_icon_;  // the default window icon, copied when needed
};

}  // namespace hull
