#include "wkg.scheme.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app.hpp"
#include "gtk.backend.hpp"

namespace hull::gtk {
namespace {

using BytesHandle = CHandle<GBytes, g_bytes_unref>;

// The body, whole or up to one byte past `limit`; `too_long` tells whether it went on beyond it.
std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request,
                                    std::optional<std::size_t> limit, bool& too_long) {
  std::vector<std::uint8_t> body;
  too_long = false;
  auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  const std::size_t most = limit ? *limit + 1 : SIZE_MAX;
  std::uint8_t buffer[65536];
  while (body.size() < most) {
    const std::size_t wanted = std::min(sizeof buffer, most - body.size());
    const gssize n = g_input_stream_read(stream.get(), buffer, wanted, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), buffer, buffer + n);
  }
  too_long = limit && body.size() > *limit;
  return body;
}

void finish_request(WebKitURISchemeRequest* request, SchemeResponse reply) {
  auto* body = new std::vector<std::uint8_t>(std::move(reply.body));
  BytesHandle bytes(g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), reply.content_type.c_str());
  // The engine takes the media type from the header list once one is given, so it goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, reply.content_type.c_str(), nullptr);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// One answer on its way to the main thread, holding its request until it is finished there.
struct Finish {
  GObjectPtr<WebKitURISchemeRequest> request;
  SchemeResponse response;
};

void finish_on_main_thread(std::unique_ptr<Finish> finish) {
  if (g_main_context_is_owner(g_main_context_default())) {
    finish_request(finish->request.get(), std::move(finish->response));
    return;
  }
  // Another thread answered: the main loop finishes the request (and drops it) on its next turn.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto& finish = *static_cast<Finish*>(data);
        guarded([&] { finish_request(finish.request.get(), std::move(finish.response)); });
        return G_SOURCE_REMOVE;
      },
      finish.release(), [](gpointer data) { delete static_cast<Finish*>(data); });
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    auto& backend = *static_cast<GtkBackend*>(data);
    backend.app().serve_asset_request(to_scheme_request(backend, request, std::nullopt),
                                      responder_for(request));
  });
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  guarded([&] {
    auto& backend = *static_cast<GtkBackend*>(data);
    backend.app().serve_ipc_request(to_scheme_request(backend, request, kMaxRequestBody),
                                    responder_for(request));
  });
}

}  // namespace

void register_schemes(GtkBackend& backend, WebKitWebContext* context) {
  // The back end outlives the web context: nothing to free when the context goes.
  webkit_web_context_register_uri_scheme(context, kScheme, on_asset_request, &backend, nullptr);
  webkit_web_context_register_uri_scheme(context, kIpcScheme, on_ipc_request, &backend, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {kScheme, kIpcScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

SchemeRequest to_scheme_request(const GtkBackend& backend, WebKitURISchemeRequest* request,
                                std::optional<std::size_t> body_limit) {
  SchemeRequest result;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) {
    result.method = method;
  }
  result.path = std::string(path_of(webkit_uri_scheme_request_get_uri(request)));
  result.body = read_body(request, body_limit, result.body_too_long);
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    if (const char* uri = webkit_web_view_get_uri(view)) result.page_uri = uri;
    if (const WindowRecord* window = backend.window_showing(view)) {
      result.webview_label = window->label;
    }
  }
  return result;
}

SchemeResponder responder_for(WebKitURISchemeRequest* request) {
  // The responder calls this at most once; the request moves into the work for the main thread,
  // so its last reference is dropped there.
  auto held = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(
      GObjectPtr<WebKitURISchemeRequest>::ref(request));
  return SchemeResponder([held](SchemeResponse response) {
    finish_on_main_thread(std::make_unique<Finish>(Finish{std::move(*held), std::move(response)}));
  });
}

}  // namespace hull::gtk
