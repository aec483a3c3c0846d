#pragma once
// What a program may watch, and take over, of what the back end reports: page loads, the page's
// own dialogs and file choosers, downloads, and requests to the application origin. The shipped
// program installs none; a test program installs one through Builder::observer(). Every member
// runs on the main thread. Defaults watch nothing and take nothing over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme.hpp"

namespace hull {

class Backend;

// alert(), confirm(), prompt() or a "leave this page?" question from a page.
struct ScriptDialog {
  enum class Kind { Alert, Confirm, Prompt, BeforeUnload };
  Kind kind = Kind::Alert;
  std::string message;
};

struct DialogAnswer {
  bool confirmed = false;
};

class Observer {
 public:
  virtual ~Observer() = default;

  // Once, after the back end is set up and before any window opens.
  virtual void attached(Backend&) {}
  // Scripts injected after the shell's own into every page of ours.
  virtual std::vector<std::string> page_scripts() { return {}; }
  // A page of that web view finished loading.
  virtual void page_loaded(std::string_view /*webview_label*/) {}
  // The shell kept a frame of that web view from going to `uri`.
  virtual void navigation_refused(std::string_view /*webview_label*/, std::string_view /*uri*/) {}
  // An answer takes the dialog over (the user never sees it); nothing leaves it to the engine.
  virtual std::optional<DialogAnswer> script_dialog(std::string_view /*webview_label*/,
                                                    const ScriptDialog&) {
    return std::nullopt;
  }
  // The files to hand to the page, or an empty list to cancel; nothing leaves it to the engine.
  virtual std::optional<std::vector<std::string>> file_chooser(std::string_view /*webview_label*/) {
    return std::nullopt;
  }
  // A folder for downloads in place of the desktop's.
  virtual std::optional<std::string> downloads_folder() { return std::nullopt; }
  virtual void download_finished(const std::string& /*path*/) {}
  virtual void download_failed(const std::string& /*path*/) {}
  // The event loop ended (the last window closed); the process ends right after this.
  virtual void stopping() {}
  // True when the observer answers (or keeps `responder` to answer later) a request to the
  // application origin; false lets the shell serve it.
  virtual bool serve(const SchemeRequest&, SchemeResponder&) { return false; }
};

}  // namespace hull
