#include "app.hpp"

#include <filesystem>
#include <system_error>
#include <thread>

#include "bridge_scripts.hpp"
#include "builtin.hpp"
#include "download_name.hpp"
#include "guarded.hpp"
#include "hull/fatal.hpp"
#include "ipc_request.hpp"

namespace hull {
namespace {

SchemeResponse with_origin(SchemeResponse response, const std::string& origin) {
  if (response.content_type.empty()) response.content_type = "text/plain";
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  return response;
}

SchemeResponse ipc_response(IpcReply reply, const std::string& origin) {
  SchemeResponse response = with_origin(std::move(reply), origin);
  response.headers.emplace_back("Access-Control-Expose-Headers", std::string(kResponseHeader));
  return response;
}

}  // namespace

App::App(Builder::State state, Context context, std::unique_ptr<Backend> backend)
    : context_(std::move(context)), state_(std::move(state)), backend_(std::move(backend)) {}

App::~App() = default;

Result<void> App::start() {
  if (context_.config.identifier.empty()) return Error{"the configuration has no identifier"};
  invoke_key_ = generate_invoke_key();
  if (auto started = backend_->start(*this, context_); !started) return started;
  if (state_.observer) state_.observer->attached(*backend_);
  context_.assets->setup();
  for (auto& plugin : builtin::make_all()) state_.plugins.push_back(std::move(plugin));
  for (auto& plugin : state_.plugins) plugin->initialize(*this);
  return {};
}

void App::run() {
  backend_->post([this] { create_windows(); });
  backend_->run();
  if (state_.observer) state_.observer->stopping();
}

void App::create_windows() {
  const std::string origin(backend_->app_origin());
  const std::vector<std::string> extra =
      state_.observer ? state_.observer->page_scripts() : std::vector<std::string>{};
  for (const auto& config : context_.config.app.windows) {
    if (!config.create) continue;
    std::optional<std::span<const std::string_view>> global_api;
    if (context_.config.app.with_global_hull) global_api = context_.global_api_scripts;
    WindowSetup setup{
        config, origin + "/" + config.url,
        bridge_scripts({invoke_key_, config.label, state_.plugins, global_api, extra}),
        // Only into our own origin's pages: the scripts carry the invoke key, and a
        // page from anywhere else must never hold it.
        origin + "/*"};
    if (auto created = backend_->create_window(setup); !created) {
      fatal("Failed to setup app: " + created.error().message);
    }
    windows_.push_back(config.label);
  }
}

const WindowConfig* App::config_of(std::string_view label) const {
  for (const auto& config : context_.config.app.windows) {
    if (config.label == label) return &config;
  }
  return nullptr;
}

// ---- requests -----------------------------------------------------------------------------------

void App::serve_asset_request(SchemeRequest request, SchemeResponder responder) {
  if (state_.observer && state_.observer->serve(request, responder)) return;
  AssetResponse asset = serve_asset(*context_.assets, request.path);
  // Whatever page asks, only our own origin may read what we serve: a page from anywhere else
  // must never read the compiled-in files.
  responder.respond(
      with_origin({asset.status, std::string(asset.mime_type), std::move(asset.body), {}},
                  std::string(backend_->app_origin())));
}

void App::serve_ipc_request(SchemeRequest request, SchemeResponder responder) {
  // The replies name our own origin whatever page the web view shows; whether the caller is a
  // page of ours is decided from its address alone.
  const std::string origin(backend_->app_origin());
  if (request.method == "OPTIONS") {
    responder.respond(ipc_response(make_ipc_preflight(), origin));
    return;
  }
  if (request.body_too_long || request.body.size() > kMaxRequestBody) {
    // Refused unread. A call of ours hears why; a forged one hears nothing, as below.
    responder.respond(ipc_response(starts_with_invoke_key(request.body, invoke_key_)
                                       ? make_ipc_reply({false, body_too_long_message()})
                                       : make_ipc_refusal(),
                                   origin));
    return;
  }
  if (request.body.size() < kParseAsideFrom) {
    auto parsed = parse_ipc_request(request.path, request.body, invoke_key_);
    answer_ipc_request(std::move(parsed), request, std::move(responder));
    return;
  }
  // A long body is parsed on a thread of its own, so that meanwhile the main thread goes on with
  // the pages and every other call. Such a call may be answered after calls sent later.
  struct Aside {
    SchemeRequest request;
    SchemeResponder responder;
    Result<IpcRequest> parsed = Error{"not parsed yet"};
  };
  auto aside = std::make_shared<Aside>(Aside{std::move(request), std::move(responder)});
  try {
    std::thread([this, aside] {
      guarded([&] {
        aside->parsed = parse_ipc_request(aside->request.path, aside->request.body, invoke_key_);
        aside->request.body = {};
        backend_->post([this, aside] {
          answer_ipc_request(std::move(aside->parsed), aside->request, std::move(aside->responder));
        });
      });
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the main thread parses it after all.
    auto parsed = parse_ipc_request(aside->request.path, aside->request.body, invoke_key_);
    answer_ipc_request(std::move(parsed), aside->request, std::move(aside->responder));
  }
}

void App::answer_ipc_request(Result<IpcRequest> parsed, const SchemeRequest& request,
                             SchemeResponder responder) {
  const std::string origin(backend_->app_origin());
  if (!parsed) {
    // Wrong key, or not a call at all: nothing runs and nothing answers it.
    responder.respond(ipc_response(make_ipc_refusal(), origin));
    return;
  }
  IpcRequest call = std::move(parsed).value();
  Caller caller{request.webview_label, request.webview_label,
                origin_of(request.page_uri) == origin
                    ? Origin{Origin::Kind::Local, {}}
                    : Origin{Origin::Kind::Remote, request.page_uri}};
  // The resolver's copies share the responder: the last one to go answers "not answered" if no
  // reply was ever sent.
  auto shared = std::make_shared<SchemeResponder>(std::move(responder));
  InvokeResolver resolver([shared, origin](InvokeReply reply) {
    shared->respond(ipc_response(make_ipc_reply(reply), origin));
  });
  dispatch(Invoke{std::move(call.command), std::move(call.args), std::move(resolver), {}}, caller);
}

void App::dispatch(Invoke invoke, const Caller& caller) {
  const Authority& authority = context_.authority;
  std::vector<const CommandGrant*> grants;
  if (authority.must_check(invoke.command)) {
    auto allowed = authority.resolve_access(invoke.command, caller.window_label,
                                            caller.webview_label, caller.origin);
    if (!allowed) {
      invoke.resolver.reject(not_allowed_message(invoke.command));
      return;
    }
    grants = std::move(*allowed);
  }

  const std::string command = invoke.command;
  InvokeResolver resolver = invoke.resolver;
  // Built only when it is needed: most calls find their command.
  const auto not_found = [&command] { return "Command " + command + " not found"; };
  if (auto name = split_plugin_command(command)) {
    for (auto& plugin : state_.plugins) {
      if (plugin->name() != name->plugin) continue;
      const auto scopes = authority.scopes_for(name->plugin, grants);
      invoke.acl = grants;
      PluginCall plugin_call{name->command,       invoke, *this, scopes, caller.window_label,
                             caller.webview_label};
      if (!plugin->invoke(plugin_call)) resolver.reject(not_found());
      return;
    }
    resolver.reject(not_found());
    return;
  }
  if (!state_.handler(std::move(invoke))) resolver.reject(not_found());
}

// ---- pages and windows
// ----------------------------------------------------------------------------

bool App::allows_navigation(std::string_view webview_label, std::string_view uri) {
  // Anywhere else the page, and everything typed into it, would be gone with no way back: a
  // link, a form, a script setting the location, a file dropped on the web view. A blob: URL of
  // our own origin is a download the page started (or a document it made, which allows_page()
  // keeps out of the main frame).
  const std::string_view origin = backend_->app_origin();
  constexpr std::string_view kBlob = "blob:";
  if (is_address_at(uri, origin) ||
      (uri.starts_with(kBlob) && is_address_at(uri.substr(kBlob.size()), origin))) {
    return true;
  }
  refuse_navigation(webview_label, uri);
  return false;
}

bool App::allows_page(std::string_view webview_label, std::string_view uri) {
  if (is_address_at(uri, backend_->app_origin())) return true;
  refuse_navigation(webview_label, uri);
  return false;
}

void App::refuse_navigation(std::string_view webview_label, std::string_view uri) {
  if (state_.observer) state_.observer->navigation_refused(webview_label, uri);
}

void App::page_committed(std::string_view webview_label) {
  // The page that went away took its callbacks and its resources with it.
  listeners().forget_webview(webview_label);
  resources().forget_window(webview_label);
}

void App::page_loaded(std::string_view webview_label) {
  if (state_.observer) state_.observer->page_loaded(webview_label);
}

void App::window_closed(std::string_view label) {
  resources().forget_window(label);
  std::erase(windows_, label);
  if (windows_.empty()) backend_->quit();
}

void App::drag(std::string_view webview_label, DragStage stage,
               const std::vector<std::string>& paths, double x, double y) {
  emit(drag_event_name(stage), EventTarget{EventTarget::Kind::Webview, std::string(webview_label)},
       drag_event_payload(stage, paths, x, y));
}

std::optional<DialogAnswer> App::script_dialog(std::string_view webview_label,
                                               const ScriptDialog& dialog) {
  if (!state_.observer) return std::nullopt;
  return state_.observer->script_dialog(webview_label, dialog);
}

std::optional<std::vector<std::string>> App::file_chooser(std::string_view webview_label) {
  if (!state_.observer) return std::nullopt;
  return state_.observer->file_chooser(webview_label);
}

// ---- downloads
// ------------------------------------------------------------------------------------

std::string App::download_destination(std::string_view suggested_name) {
  std::optional<std::string> folder;
  if (state_.observer) folder = state_.observer->downloads_folder();
  if (!folder) folder = backend_->downloads_folder();
  return reserve_download(*folder, suggested_name);
}

namespace {

EventTarget download_listeners(const DownloadSource& source) {
  if (source.webview_label.empty()) return EventTarget{EventTarget::Kind::Any, {}};
  return EventTarget{EventTarget::Kind::Webview, source.webview_label};
}

}  // namespace

void App::download_finished(const DownloadSource& source, const std::string& path) {
  if (state_.observer) state_.observer->download_finished(path);
  emit(kDownloadEvent, download_listeners(source), {{"url", source.url}, {"outcome", "finished"}});
}

void App::download_failed(const DownloadSource& source, const std::string& path) {
  if (!path.empty()) {
    // The name was claimed with an empty file; nothing arrived, so the name is free again.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (state_.observer) state_.observer->download_failed(path);
  }
  emit(kDownloadEvent, download_listeners(source), {{"url", source.url}, {"outcome", "failed"}});
}

// ---- Runtime
// -------------------------------------------------------------------------------------

AppFacts App::app_facts() const {
  return {context_.config.product_name.value_or(context_.package_info.name),
          to_string(context_.package_info.version), context_.config.identifier, std::nullopt};
}

void App::open_url(std::string url, std::optional<std::string> program, Done done) {
  backend_->open_url(std::move(url), std::move(program), std::move(done));
}

void App::open_path(std::string path, std::optional<std::string> program, Done done) {
  backend_->open_path(std::move(path), std::move(program), std::move(done));
}

void App::reveal_items(std::vector<std::string> paths, Done done) {
  if (paths.empty()) return done(Error{"there is nothing to reveal"});
  backend_->reveal_items(std::move(paths), std::move(done));
}

Result<std::string> App::directory(BaseDirectory directory) const {
  return backend_->directory(directory, context_.config.identifier);
}

std::string App::current_directory() const { return backend_->current_directory(); }

std::vector<std::string> App::window_labels() const { return windows_; }

std::optional<WindowInfo> App::window_info(std::string_view label) const {
  auto info = backend_->window_info(label);
  if (!info) return std::nullopt;
  // The toolkit keeps no such flags of its own; what the window was created with still holds,
  // since nothing changes them at run time.
  const WindowConfig* config = config_of(label);
  info->maximizable = config ? config->maximizable : true;
  info->minimizable = config ? config->minimizable : true;
  info->always_on_top = (config && config->always_on_top) || info->always_on_top;
  if (config && config->theme) info->theme = *config->theme;
  return info;
}

std::vector<MonitorInfo> App::monitors() const { return backend_->monitors(); }

std::optional<MonitorInfo> App::primary_monitor() const { return backend_->primary_monitor(); }

std::optional<MonitorInfo> App::current_monitor(std::string_view window_label) const {
  return backend_->current_monitor(window_label);
}

std::optional<PhysicalPosition> App::cursor_position() const { return backend_->cursor_position(); }

bool App::toggle_maximize(std::string_view window_label) {
  const auto info = backend_->window_info(window_label);
  if (!info) return false;
  const WindowConfig* config = config_of(window_label);
  // A window that may not be maximized stays as it is.
  if (!info->resizable || (config && !config->maximizable)) return true;
  backend_->set_maximized(window_label, !info->maximized);
  return true;
}

std::vector<WebviewInfo> App::webviews() const { return backend_->webviews(); }

void App::evaluate_script(std::string_view webview_label, const std::string& script) {
  backend_->evaluate_script(webview_label, script);
}

// ---- images, menus, the tray: the models are ours, the back end draws them ----------------------

Result<RgbaImage> App::decode_image(std::span<const std::uint8_t> bytes) const {
  return backend_->decode_image(bytes);
}

Result<RgbaImage> App::load_image(const std::string& path) const {
  return backend_->load_image(path);
}

Result<void> App::set_window_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu) {
  return backend_->set_window_menu(window_label, std::move(menu));
}

Result<void> App::popup_menu(std::string_view window_label, std::shared_ptr<MenuNode> menu,
                             std::optional<std::pair<double, double>> at) {
  return backend_->popup_menu(window_label, std::move(menu), at);
}

void App::menus_changed() { backend_->menus_changed(); }

Result<void> App::update_tray(const TrayIcon& tray) {
  // A tray icon without a picture of its own shows the application's window icon.
  if (!tray.icon && !fallback_tray_icon_ && context_.default_window_icon) {
    const Image& icon = *context_.default_window_icon;
    fallback_tray_icon_.emplace(std::vector<std::uint8_t>(icon.rgba.begin(), icon.rgba.end()),
                                icon.width, icon.height);
  }
  return backend_->update_tray(tray, fallback_tray_icon_ ? &*fallback_tray_icon_ : nullptr);
}

void App::remove_tray(std::string_view id) { backend_->remove_tray(id); }

}  // namespace hull
