// Downloads on WebKitGTK: the App names and claims the file and tells the page how it ended; the
// engine only fetches into the file.

#include <memory>
#include <string>

#include "app.hpp"
#include "gtk.backend.hpp"

namespace hull::gtk {

namespace {

struct Download {
  DownloadSource source;
  std::string path;  // the file claimed for it; empty until then, or when none could be
  bool failed = false;
};

DownloadSource source_of(const GtkBackend& backend, WebKitDownload* download) {
  DownloadSource source;
  if (WebKitURIRequest* request = webkit_download_get_request(download)) {
    if (const gchar* uri = webkit_uri_request_get_uri(request)) source.url = uri;
  }
  if (const WindowRecord* window = backend.window_showing(webkit_download_get_web_view(download))) {
    source.webview_label = window->label;
  }
  return source;
}

}  // namespace

Connection attach_downloads(GtkBackend& backend, WebKitWebContext* context) {
  return connect<void(WebKitWebContext*, WebKitDownload*)>(
      context, "download-started", [&backend](WebKitWebContext*, WebKitDownload* download) {
        auto state = std::make_shared<Download>();
        state->source = source_of(backend, download);
        App& app = backend.app();
        connect_for_life<gboolean(WebKitDownload*, const gchar*)>(
            download, "decide-destination",
            [&app, state](WebKitDownload* download, const gchar* suggested) -> gboolean {
              state->path = app.download_destination(suggested ? suggested : "");
              if (state->path.empty()) {
                // Reported as failed by the engine's "failed" signal that the cancel raises.
                webkit_download_cancel(download);
                return TRUE;
              }
              // The file is ours: the App just created it empty to hold the name.
              webkit_download_set_allow_overwrite(download, TRUE);
              webkit_download_set_destination(download, state->path.c_str());
              return TRUE;
            });
        connect_for_life<void(WebKitDownload*, GError*)>(
            download, "failed", [&app, state](WebKitDownload*, GError*) {
              state->failed = true;
              app.download_failed(state->source, state->path);
            });
        // The engine raises "finished" after "failed" too; only a download that did not fail
        // finished.
        connect_for_life<void(WebKitDownload*)>(
            download, "finished", [&app, state](WebKitDownload*) {
              if (!state->failed) {
                app.download_finished(state->source, state->path);
              }
            });
      });
}

}  // namespace hull::gtk
