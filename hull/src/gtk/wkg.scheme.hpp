#pragma once
// The two custom schemes on WebKitGTK: each request becomes a core SchemeRequest, the core's
// answer becomes a WebKitURISchemeResponse. Every call on the WebKit request (finish, headers,
// body, the last unref) happens on the main thread.

#include <webkit2/webkit2.h>

#include "scheme.hpp"

namespace hull::gtk {

class GtkBackend;

// Registers the application scheme (assets) and the IPC scheme, both secure and CORS-enabled.
void register_schemes(GtkBackend& backend, WebKitWebContext* context);

// The request as the core sees it; reads the whole body.
SchemeRequest to_scheme_request(const GtkBackend& backend, WebKitURISchemeRequest* request);

// Finishes `request` once; callable from any thread.
SchemeResponder responder_for(WebKitURISchemeRequest* request);

}  // namespace hull::gtk
