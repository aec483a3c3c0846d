// The floor for work done in the page: a bare GTK window with a WebKitGTK web view that shows the
// same front end from a custom scheme (read from disk, uncompressed) and answers a POST to
// base://localhost/echo at once with the body it got, with none of tallvik's context, table,
// bridge scripts or plug-ins. Runs SCRIPT.js in the loaded page as the body of an async function
// and prints its value as JSON, like the driver does for tallvik.
//   page_baseline FRONTEND_DIR SCRIPT.js
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

std::string frontend_dir;
std::string script;
int exit_status = 1;

void finish_with(WebKitURISchemeRequest* request, GBytes* bytes, const char* type) {
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   type);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/echo") {
    // Read the whole body on the main thread and answer with it, as the shell's IPC handler does.
    GString* body = g_string_new(nullptr);
    if (g_autoptr(GInputStream) in = webkit_uri_scheme_request_get_http_body(request)) {
      char buffer[65536];
      gssize n;
      while ((n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
        g_string_append_len(body, buffer, n);
      }
    }
    g_autoptr(GBytes) bytes = g_string_free_to_bytes(body);
    finish_with(request, bytes, "application/json");
    return;
  }
  if (path.empty() || path == "/") path = "/index.html";
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents((frontend_dir + path).c_str(), &contents, &length, nullptr)) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  g_autoptr(GBytes) bytes = g_bytes_new_take(contents, length);
  const bool js = g_str_has_suffix(path.c_str(), ".js");
  finish_with(request, bytes, js ? "text/javascript" : "text/html");
}

void script_done(GObject* view, GAsyncResult* result, gpointer) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::string message = error ? error->message : "no value";
    for (char& c : message) {
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '\'';
    }
    std::printf("{\"ok\":false,\"error\":\"%s\"}\n", message.c_str());
  } else {
    g_autofree char* json = jsc_value_to_json(value, 0);
    std::printf("{\"ok\":true,\"value\":%s}\n", json ? json : "null");
    exit_status = 0;
  }
  std::fflush(stdout);
  gtk_main_quit();
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, script.c_str(),
                                                 static_cast<gssize>(script.size()), nullptr,
                                                 nullptr, nullptr, nullptr, script_done, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: page_baseline FRONTEND_DIR SCRIPT.js\n");
    return 2;
  }
  frontend_dir = argv[1];
  g_autofree char* text = nullptr;
  if (!g_file_get_contents(argv[2], &text, nullptr, nullptr)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  script = text;
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "base", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "base");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "base");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "base://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  return exit_status;
}
