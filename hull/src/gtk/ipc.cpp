// The IPC origin: every call from a page arrives here as a POST, is checked, and goes to a
// plug-in or to the application's command handler. All of it runs on the main thread.

#include <libsoup/soup.h>

#include <nlohmann/json.hpp>

#include "app.hpp"
#include "hull/acl.hpp"
#include "ipc_request.hpp"
#include "scheme.hpp"

namespace hull::gtk {
namespace {

// Fills an empty content type with text/plain and adds the two CORS headers every IPC answer
// carries: the calling page's origin is allowed, and kResponseHeader is exposed so page script can
// read that header.
void finish_ipc(WebKitURISchemeRequest* request, IpcReply reply, const std::string& origin) {
  SchemeReply scheme{reply.status, reply.content_type, std::move(reply.body),
                     std::move(reply.headers)};
  if (scheme.mime_type.empty()) scheme.mime_type = "text/plain";
  scheme.headers.emplace_back("Access-Control-Allow-Origin", origin);
  scheme.headers.emplace_back("Access-Control-Expose-Headers", std::string(kResponseHeader));
  finish_request(request, std::move(scheme));
}

// Finishes the request when the call is answered, on the main thread whichever thread answers.
InvokeResolver resolver_for(WebKitURISchemeRequest* request, std::string origin) {
  // The extra reference keeps the request alive however long the answer takes; it is released on
  // the main thread only after the request has been finished.
  g_object_ref(request);
  struct Pending {
    WebKitURISchemeRequest* request;
    std::string origin;
    InvokeReply reply;
  };
  return InvokeResolver([request, origin = std::move(origin)](InvokeReply reply) {
    // The reply travels in a heap object whose ownership passes to the main-thread callback, which
    // frees it through unique_ptr. g_main_context_invoke with the default context runs the
    // callback at once when the caller already owns that context, and queues it otherwise.
    auto* pending = new Pending{request, origin, std::move(reply)};
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          guarded([&] {
            finish_ipc(pending->request, make_ipc_reply(pending->reply), pending->origin);
          });
          g_object_unref(pending->request);
          return G_SOURCE_REMOVE;
        },
        pending);
  });
}

}  // namespace

void serve_ipc_request(App& app, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page_uri = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string origin = origin_of(page_uri);

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A CORS preflight carries no call, so it is answered before any key check or body read.
  if (method && std::string_view(method) == "OPTIONS") {
    finish_ipc(request, make_ipc_preflight(), origin);
    return;
  }

  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const HeaderLookup header = [headers](std::string_view name) -> std::optional<std::string> {
    if (!headers) return std::nullopt;
    const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  const auto body = read_request_body(request);
  const std::string_view path = path_of(webkit_uri_scheme_request_get_uri(request));
  // A call goes on only when parse_ipc_request, given the path, the header lookup, the body and
  // the application's invoke key, yields one.
  auto parsed = parse_ipc_request(path, header, body, app.invoke_key);
  if (!parsed) {
    // Wrong key, or not a call at all: nothing runs and nothing answers it.
    finish_ipc(request, make_ipc_refusal(), origin);
    return;
  }
  IpcRequest call = std::move(parsed).value();

  Invoke invoke{call.command, std::move(call.args), resolver_for(request, origin), {}};
  const Window* window = app.window_showing(view);
  const std::string label = window ? window->label : std::string();
  const Authority& authority = app.context.authority;
  // Pages served from kOrigin count as local; any other page is remote and is named by its full
  // URI, or by an empty text when the view has none.
  const Origin call_origin = origin == kOrigin
                                 ? Origin{Origin::Kind::Local, {}}
                                 : Origin{Origin::Kind::Remote, page_uri ? page_uri : ""};

  std::vector<const CommandGrant*> grants;
  // Only commands the authority marks for checking are resolved against permissions; the rest run
  // with no grants. The window label is passed as both window and webview label.
  if (authority.must_check(invoke.command)) {
    auto allowed = authority.resolve_access(invoke.command, label, label, call_origin);
    if (!allowed) {
      invoke.resolver.reject(not_allowed_message(invoke.command));
      return;
    }
    grants = std::move(*allowed);
  }

  const std::string command = invoke.command;
  // A plug-in command goes only to the first plug-in with that name; when that plug-in declines,
  // or no plug-in has the name, the call is rejected as not found.
  if (auto name = split_plugin_command(command)) {
    for (auto& plugin : app.state.plugins) {
      if (plugin->name() != name->plugin) continue;
      const auto scopes = authority.scopes_for(name->plugin, grants);
      invoke.acl = grants;
      // Kept aside so the call can still be rejected after invoke has been handed to the plug-in.
      InvokeResolver resolver = invoke.resolver;
      PluginCall plugin_call{name->command, invoke, app, scopes, label, label};
      if (plugin->invoke(plugin_call)) return;
      resolver.reject("Command " + command + " not found");
      return;
    }
    invoke.resolver.reject("Command " + command + " not found");
    return;
  }

  // Taken before invoke is moved into the handler, which leaves this copy as the only way to
  // answer a command the handler refuses.
  InvokeResolver resolver = invoke.resolver;
  if (!app.state.handler(std::move(invoke))) resolver.reject("Command " + command + " not found");
}

}  // namespace hull::gtk
