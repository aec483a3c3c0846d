#pragma once
// The two custom schemes on WebKitGTK: each request becomes a core SchemeRequest, the core's
// answer becomes a WebKitURISchemeResponse. Every call on the WebKit request (finish, headers,
// body, the last unref) happens on the main thread.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>

#include "scheme.hpp"

namespace hull::gtk {

class GtkBackend;

// Registers the application scheme (assets) and the IPC scheme, both secure and CORS-enabled.
void register_schemes(GtkBackend& backend, WebKitWebContext* context);

// The request as the core sees it; reads the body whole, or up to one byte past `body_limit`.
SchemeRequest to_scheme_request(const GtkBackend& backend, WebKitURISchemeRequest* request,
                                std::optional<std::size_t> body_limit);

// Finishes `request` once; callable from any thread.
SchemeResponder responder_for(WebKitURISchemeRequest* request);

}  // namespace hull::gtk
