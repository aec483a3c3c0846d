/*
 * Serves the application's custom scheme. path_of strips scheme and host from a request URL,
 * read_request_body collects a POST body, and finish_request turns a SchemeReply into the engine's
 * response with status, media type and headers. serve_scheme_request lets the driver claim a path
 * first and otherwise answers from the bundled assets, allowing the requesting page's origin.
 */
#include "scheme.hpp"

#include <libsoup/soup.h>

#include "app.hpp"
#include "driver.hpp"
#include "hull/assets.hpp"

namespace hull::gtk {

std::string_view path_of(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return uri;
  const auto path_start = uri.find_first_of("/?#", scheme_end + 3);
  return path_start == std::string_view::npos ? std::string_view() : uri.substr(path_start);
}

std::vector<std::uint8_t> read_request_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  std::uint8_t buffer[65536];
  gssize n;
  // Reads until end of stream (0) or an error (-1); an error leaves the bytes read so far as the
  // body.
  while ((n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    body.insert(body.end(), buffer, buffer + n);
  }
  g_object_unref(stream);
  return body;
}

void finish_request(WebKitURISchemeRequest* request, SchemeReply reply) {
  // The body moves to the heap so the GBytes can point into it without copying; the free function
  // deletes it when the bytes are released.
  auto* body = new std::vector<std::uint8_t>(std::move(reply.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, reply.mime_type.c_str());
  // The engine takes the media type from the header list once one is given, so it goes there too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, reply.mime_type.c_str(), nullptr);
  for (const auto& [name, value] : reply.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve_scheme_request(App& app, WebKitURISchemeRequest* request) {
  const std::string_view path = path_of(webkit_uri_scheme_request_get_uri(request));
  // When the driver claims the path it answers the request itself, and nothing else is done here.
  if (app.driver && app.driver->handles(request, path)) return;

  AssetResponse asset = serve_asset(*app.context.assets, path);
  SchemeReply reply;
  reply.status = asset.status;
  reply.mime_type = std::string(asset.mime_type);
  reply.body = std::move(asset.body);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  reply.headers.emplace_back("Access-Control-Allow-Origin",
                             origin_of(view ? webkit_web_view_get_uri(view) : nullptr));
  finish_request(request, std::move(reply));
}

}  // namespace hull::gtk
