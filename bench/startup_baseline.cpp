// The floor for start-up: a bare GTK window with a WebKitGTK web view that loads the same front
// end from a custom scheme (read from disk, uncompressed), with none of tallvik's context, table,
// bridge scripts or plug-ins. Prints the epoch milliseconds at load-finished, stays 1.5 s so a
// sampler can read its peak RSS, then exits.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

static std::string frontend_dir;

static void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents((frontend_dir + path).c_str(), &contents, &length, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, length, g_free);
  const bool js = path.size() > 3 && path.compare(path.size() - 3, 3, ".js") == 0;
  webkit_uri_scheme_request_finish(request, stream, length, js ? "text/javascript" : "text/html");
  g_object_unref(stream);
}

int main(int argc, char** argv) {
  frontend_dir = argc > 1 ? argv[1] : "src";
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "base", serve, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch());
                     std::printf("%lld\n", static_cast<long long>(now.count()));
                     std::fflush(stdout);
                     g_timeout_add(
                         1500, [](gpointer) -> gboolean { _exit(0); }, nullptr);
                   }),
                   nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "base://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
