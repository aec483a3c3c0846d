// Downloads on WebKitGTK: the App names and claims the file, the engine only fetches into it.

#include <memory>
#include <string>

#include "app.hpp"
#include "gtk.backend.hpp"

namespace hull::gtk {

namespace {

struct Download {
  std::string path;  // the file claimed for it; empty until then
  bool failed = false;
};

}  // namespace

Connection attach_downloads(App& app, WebKitWebContext* context) {
  return connect<void(WebKitWebContext*, WebKitDownload*)>(
      context, "download-started", [&app](WebKitWebContext*, WebKitDownload* download) {
        auto state = std::make_shared<Download>();
        connect_for_life<gboolean(WebKitDownload*, const gchar*)>(
            download, "decide-destination",
            [&app, state](WebKitDownload* download, const gchar* suggested) -> gboolean {
              state->path = app.download_destination(suggested ? suggested : "");
              if (state->path.empty()) {
                webkit_download_cancel(download);
                return TRUE;
              }
              // The file is ours: the App just created it empty to hold the name.
              webkit_download_set_allow_overwrite(download, TRUE);
              webkit_download_set_destination(download, state->path.c_str());
              return TRUE;
            });
        connect_for_life<void(WebKitDownload*, GError*)>(download, "failed",
                                                         [&app, state](WebKitDownload*, GError*) {
                                                           state->failed = true;
                                                           if (!state->path.empty())
                                                             app.download_failed(state->path);
                                                         });
        connect_for_life<void(WebKitDownload*)>(download, "finished",
                                                [&app, state](WebKitDownload*) {
                                                  if (!state->failed && !state->path.empty()) {
                                                    app.download_finished(state->path);
                                                  }
                                                });
      });
}

}  // namespace hull::gtk
