// The floor for start-up: a bare GTK window with a WebKitGTK web view doing the same work as
// tallvik to show the invoice (its own web context with a data folder, the same two schemes
// registered as secure and CORS-enabled, the same compiled-in brotli table served through the
// same lookup), and nothing else: no context thread, configuration, bridge scripts, plug-ins or
// permission data. bench/startup_probe measures it from outside, as it measures tallvik.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "hull/assets.hpp"

namespace tallvik {
extern const hull::AssetTable kAssetTable;
}

namespace {

const hull::EmbeddedAssets kAssets(tallvik::kAssetTable);

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const auto host_end = uri.find('/', uri.find("://") + 3);
  auto asset =
      hull::serve_asset(kAssets, host_end == std::string::npos ? "/" : uri.substr(host_end));
  auto* body = new std::vector<std::uint8_t>(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  const std::string type(asset.mime_type);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void refuse(WebKitURISchemeRequest* request, gpointer) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "refused");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "startup-baseline", nullptr);
  gchar* cache_dir = g_build_filename(data_dir, "cache", nullptr);
  g_mkdir_with_parents(cache_dir, 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  g_free(cache_dir);
  g_free(data_dir);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_web_context_register_uri_scheme(context, "hull", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, "hull");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "hull");
  webkit_web_context_register_uri_scheme(context, "ipc", refuse, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "tallvik");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "hull://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
