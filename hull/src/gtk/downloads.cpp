/*
 * Handles each download in the application's web context. Every download gets a DownloadState
 * attached to the download object and freed with it. On decide-destination, a new file is reserved
 * in the downloads folder; on failure that file is removed; and on a clean finish the path is
 * reported to the driver when there is one. The folder is the driver's when a driver exists, else
 * the user's download directory, else the home directory.
 */
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app.hpp"
#include "download_name.hpp"
#include "driver.hpp"

namespace hull::gtk {
namespace {

struct DownloadState {
  App* app;
  std::string reserved_path;
  bool failed = false;
};

std::string download_folder(const App& app) {
  if (app.driver) return app.driver->downloads_dir();
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder ? folder : g_get_home_dir();
}

// Claims a free name in `folder` by creating the file exclusively, so two downloads finishing
// together cannot pick the same name either.
std::string reserve_destination(const std::string& folder, const std::string& suggested) {
  g_mkdir_with_parents(folder.c_str(), 0755);
  const std::string plain = plain_file_name(suggested);
  // Up to 1000 tries: a name that looked free may be created by someone else before open, which
  // then fails with EEXIST and starts another try; any other error gives up with an empty path.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = first_free_name(plain, [&](const std::string& candidate) {
      return g_file_test((folder + "/" + candidate).c_str(), G_FILE_TEST_EXISTS);
    });
    std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  return guarded([&]() -> gboolean {
    auto& state = *static_cast<DownloadState*>(data);
    state.reserved_path =
        reserve_destination(download_folder(*state.app), suggested ? suggested : "");
    // An empty path means no name could be claimed, so the download is cancelled instead of given
    // a destination.
    if (state.reserved_path.empty()) {
      webkit_download_cancel(download);
      return TRUE;
    }
    // The file is ours: we just created it empty to hold the name.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, state.reserved_path.c_str());
    return TRUE;
  });
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
  auto& state = *static_cast<DownloadState*>(data);
  state.failed = true;
  // The reserved placeholder is removed, so a failed download leaves no empty file behind.
  if (!state.reserved_path.empty()) g_unlink(state.reserved_path.c_str());
}

void on_finished(WebKitDownload*, gpointer data) {
  guarded([&] {
    auto* state = static_cast<DownloadState*>(data);
    if (!state->failed && state->app->driver && !state->reserved_path.empty()) {
      state->app->driver->download_finished(state->reserved_path);
    }
  });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = new DownloadState{static_cast<App*>(data), {}};
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
  // The state's lifetime follows the download object, so the pointer the three handlers share
  // stays valid for as long as the download can emit.
  g_object_set_data_full(G_OBJECT(download), "hull-download-state", state,
                         [](gpointer p) { delete static_cast<DownloadState*>(p); });
}

}  // namespace

void attach_download_handling(App& app) {
  g_signal_connect(app.web_context.get(), "download-started", G_CALLBACK(on_download_started),
                   &app);
}

}  // namespace hull::gtk
