// The application core without a toolkit: IPC dispatch and its refusals, answers that never
// come, asset requests, downloads, windows, and what an observer may take over.

#include "app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "fake_backend.hpp"
#include "hull/builder.hpp"
#include "ipc_request.hpp"

namespace {

using testing_support::FakeBackend;

class MapAssets final : public hull::Assets {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override {
    if (path == "/index.html") return std::vector<std::uint8_t>{'<', 'p', '>'};
    return std::nullopt;
  }
  void iterate(const std::function<void(std::string_view, hull::Bytes)>&) const override {}
  std::vector<hull::CspHash> page_hashes(std::string_view) const override { return {}; }
};

// Answers "echo" with its arguments and "silent" never (it keeps nothing either).
class EchoPlugin final : public hull::Plugin {
 public:
  std::string_view name() const override { return "echo"; }
  std::vector<std::string_view> page_scripts() const override { return {"/* echo page */"}; }
  bool invoke(hull::PluginCall& call) override {
    if (call.command == "echo") {
      call.invoke.resolver.resolve(
          {{"args", std::get<nlohmann::json>(call.invoke.args)}, {"window", call.window_label}});
      return true;
    }
    return call.command == "silent";
  }
};

hull::Authority echo_authority() {
  hull::ResolvedPermissions set;
  hull::CommandGrant grant;
  grant.windows.push_back(hull::LabelPattern::compile("main").value());
  grant.origin = {hull::Origin::Kind::Local, {}};
  for (const char* command :
       {"plugin:echo|echo", "plugin:echo|silent", "plugin:echo|missing", "plugin:nobody|thing"}) {
    set.allowed_commands[command].push_back(grant);
  }
  return hull::Authority({}, std::move(set));
}

hull::Context test_context(std::vector<hull::WindowConfig> windows) {
  hull::Config config;
  config.identifier = "example.app";
  config.app.windows = std::move(windows);
  return hull::Context(std::move(config), hull::PackageInfo{"app", {0, 1, 0, {}, {}}, {}, {}, {}},
                       std::nullopt, std::nullopt, echo_authority(), std::make_unique<MapAssets>(),
                       std::nullopt);
}

class TestObserver final : public hull::Observer {
 public:
  std::vector<std::string> page_scripts() override { return {"/* observer */"}; }
  std::optional<std::string> downloads_folder() override { return folder; }
  void download_finished(const std::string& path) override { finished.push_back(path); }
  bool serve(const hull::SchemeRequest& request, hull::SchemeResponder& responder) override {
    if (request.path != "/taken") return false;
    kept = std::move(responder);
    return true;
  }
  std::optional<std::string> folder;
  std::vector<std::string> finished;
  hull::SchemeResponder kept;
};

struct Fixture {
  explicit Fixture(std::vector<hull::WindowConfig> windows = {hull::WindowConfig{}},
                   hull::InvokeHandler handler = nullptr) {
    hull::Builder::State state;
    state.plugins.push_back(std::make_unique<EchoPlugin>());
    if (handler) state.handler = std::move(handler);
    state.observer = &observer;
    auto owned = std::make_unique<FakeBackend>();
    backend = owned.get();
    app = std::make_unique<hull::App>(std::move(state), test_context(std::move(windows)),
                                      std::move(owned));
    EXPECT_TRUE(app->start().ok());
  }

  // One IPC call as the bridge sends it; the response, if one came.
  std::optional<hull::SchemeResponse> call(std::string command, std::string body = "{}",
                                           std::string label = "main",
                                           std::string page = "hull://localhost/index.html") {
    hull::SchemeRequest request;
    request.method = "POST";
    request.path = "/" + escape(command);
    request.headers = {{"Content-Type", "application/json"},
                       {"Hull-Callback", "1"},
                       {"Hull-Error", "2"},
                       {"Hull-Invoke-Key", app->invoke_key()}};
    request.body.assign(body.begin(), body.end());
    request.page_uri = std::move(page);
    request.webview_label = std::move(label);
    std::optional<hull::SchemeResponse> answer;
    app->serve_ipc_request(std::move(request), hull::SchemeResponder([&](hull::SchemeResponse r) {
                             answer = std::move(r);
                           }));
    return answer;
  }

  // As encodeURIComponent() writes the characters test commands use.
  static std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == ':') {
        out += "%3A";
      } else if (c == '|') {
        out += "%7C";
      } else {
        out += c;
      }
    }
    return out;
  }

  TestObserver observer;
  FakeBackend* backend = nullptr;
  std::unique_ptr<hull::App> app;
};

std::string header(const hull::SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<none>";
}

std::string text(const hull::SchemeResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

TEST(AppDispatch, AnswersChecksAndRefuses) {
  Fixture fixture({hull::WindowConfig{}}, [](hull::Invoke invoke) {
    if (invoke.command != "greet") return false;
    invoke.resolver.resolve("hello");
    return true;
  });
  struct Case {
    const char* label;
    std::string command;
    std::string window;
    const char* verdict;
    std::string body;
  };
  const Case cases[] = {
      {"plug-in command", "plugin:echo|echo", "main", "ok", R"({"args":{"a":1},"window":"main"})"},
      {"application command", "greet", "main", "ok", R"("hello")"},
      {"unknown application command", "nope", "main", "error", R"("Command nope not found")"},
      {"plug-in without that command", "plugin:echo|missing", "main", "error",
       R"("Command plugin:echo|missing not found")"},
      {"no such plug-in", "plugin:nobody|thing", "main", "error",
       R"("Command plugin:nobody|thing not found")"},
      {"no grant for that window", "plugin:echo|echo", "other", "error",
       R"("Command plugin:echo|echo not allowed by ACL")"},
      {"no grant for that command", "plugin:echo|other", "main", "error",
       R"("Command plugin:echo|other not allowed by ACL")"},
  };
  for (const Case& c : cases) {
    const auto answer = fixture.call(c.command, R"({"a":1})", c.window);
    ASSERT_TRUE(answer) << c.label;
    EXPECT_EQ(answer->status, 200) << c.label;
    EXPECT_EQ(header(*answer, "Hull-Response"), c.verdict) << c.label;
    EXPECT_EQ(text(*answer), c.body) << c.label;
    EXPECT_EQ(header(*answer, "Access-Control-Allow-Origin"), "hull://localhost") << c.label;
  }
}

TEST(AppDispatch, RemotePagesAreNotLocal) {
  Fixture fixture;
  const auto answer = fixture.call("plugin:echo|echo", "{}", "main", "https://evil.example/x");
  ASSERT_TRUE(answer);
  EXPECT_EQ(header(*answer, "Hull-Response"), "error");
  EXPECT_EQ(header(*answer, "Access-Control-Allow-Origin"), "https://evil.example");
}

TEST(AppDispatch, ACallNobodyAnswersEndsAsNotAnswered) {
  // The handler takes the call and drops it; so does the plug-in.
  Fixture handler({hull::WindowConfig{}}, [](hull::Invoke) { return true; });
  const auto dropped = handler.call("dropped");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->status, 500);
  EXPECT_EQ(text(*dropped), "not answered");
  Fixture plugin;
  const auto answer = plugin.call("plugin:echo|silent");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
}

TEST(AppDispatch, AnAnswerKeptForLaterArrivesOnceFromAnyThread) {
  hull::InvokeResolver kept;
  Fixture fixture({hull::WindowConfig{}}, [&kept](hull::Invoke invoke) {
    kept = invoke.resolver;
    return true;
  });
  std::atomic<int> sends = 0;
  std::string body;
  {
    hull::SchemeRequest request;
    request.method = "POST";
    request.path = "/later";
    request.headers = {{"Content-Type", "application/json"},
                       {"Hull-Callback", "1"},
                       {"Hull-Error", "2"},
                       {"Hull-Invoke-Key", fixture.app->invoke_key()}};
    request.page_uri = "hull://localhost/";
    request.webview_label = "main";
    fixture.app->serve_ipc_request(std::move(request),
                                   hull::SchemeResponder([&](hull::SchemeResponse r) {
                                     ++sends;
                                     body = text(r);
                                   }));
  }
  EXPECT_EQ(sends, 0);  // still waiting: a copy of the resolver lives
  // Two threads answer at once; the first answer is the only one.
  std::vector<std::thread> answering;
  for (int value : {41, 42}) {
    answering.emplace_back([resolver = kept, value]() mutable { resolver.resolve(value); });
  }
  for (auto& thread : answering) thread.join();
  kept = {};
  EXPECT_EQ(sends, 1);
  EXPECT_TRUE(body == "41" || body == "42") << body;
}

TEST(AppDispatch, ForgedAndPreflightRequestsRunNothing) {
  int calls = 0;
  Fixture fixture({hull::WindowConfig{}}, [&calls](hull::Invoke invoke) {
    ++calls;
    invoke.resolver.resolve(nullptr);
    return true;
  });
  hull::SchemeRequest forged;
  forged.method = "POST";
  forged.path = "/greet";
  forged.headers = {{"Content-Type", "application/json"},
                    {"Hull-Callback", "1"},
                    {"Hull-Error", "2"},
                    {"Hull-Invoke-Key", "0123"}};
  hull::SchemeRequest preflight;
  preflight.method = "OPTIONS";
  preflight.path = "/greet";
  for (auto* request : {&forged, &preflight}) {
    std::optional<hull::SchemeResponse> answer;
    fixture.app->serve_ipc_request(
        *request, hull::SchemeResponder([&](hull::SchemeResponse r) { answer = std::move(r); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(header(*answer, "Hull-Response"), "<none>");
  }
  EXPECT_EQ(calls, 0);
}

TEST(AppAssets, ServesFilesAndLetsTheObserverTakeRoutes) {
  Fixture fixture;
  std::optional<hull::SchemeResponse> page, taken;
  hull::SchemeRequest request;
  request.path = "/";
  request.page_uri = "hull://localhost/index.html";
  fixture.app->serve_asset_request(
      request, hull::SchemeResponder([&](hull::SchemeResponse r) { page = std::move(r); }));
  ASSERT_TRUE(page);
  EXPECT_EQ(text(*page), "<p>");
  EXPECT_EQ(header(*page, "Access-Control-Allow-Origin"), "hull://localhost");

  request.path = "/taken";
  fixture.app->serve_asset_request(
      request, hull::SchemeResponder([&](hull::SchemeResponse r) { taken = std::move(r); }));
  EXPECT_FALSE(taken);
  fixture.observer.kept.respond({204, "text/plain", {}, {}});
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 204);
}

TEST(AppWindows, OpensConfiguredWindowsWithBridgeScriptsAndQuitsAfterTheLast) {
  hull::WindowConfig main;
  hull::WindowConfig hidden;
  hidden.label = "later";
  hidden.create = false;
  hull::WindowConfig tool;
  tool.label = "tool\"x";
  tool.url = "tool.html";
  Fixture fixture({main, hidden, tool});
  fixture.app->run();  // the fake loop opens the windows and returns
  ASSERT_EQ(fixture.backend->created.size(), 2u);
  const auto& created = fixture.backend->created[1];
  EXPECT_EQ(created.start_url, "hull://localhost/tool.html");
  EXPECT_EQ(created.script_pages, "hull://localhost/*");
  ASSERT_EQ(created.scripts.size(), 4u);  // IPC client, metadata, plug-in, observer
  EXPECT_NE(created.scripts[0].find(fixture.app->invoke_key()), std::string::npos);
  EXPECT_NE(created.scripts[1].find(R"("tool\"x")"), std::string::npos);
  EXPECT_EQ(created.scripts[2], "/* echo page */");
  EXPECT_EQ(created.scripts[3], "/* observer */");
  EXPECT_EQ(fixture.app->window_labels(), (std::vector<std::string>{"main", "tool\"x"}));

  fixture.app->window_closed("main");
  EXPECT_FALSE(fixture.backend->quit_asked);
  fixture.app->window_closed("tool\"x");
  EXPECT_TRUE(fixture.backend->quit_asked);
}

TEST(AppWindows, MaximizingRespectsTheConfiguration) {
  hull::WindowConfig fixed;
  fixed.label = "fixed";
  fixed.maximizable = false;
  Fixture fixture({hull::WindowConfig{}, fixed});
  fixture.app->run();  // the fake loop opens the windows and returns
  EXPECT_TRUE(fixture.app->toggle_maximize("main"));
  EXPECT_TRUE(fixture.app->window_info("main")->maximized);
  EXPECT_TRUE(fixture.app->toggle_maximize("fixed"));
  EXPECT_FALSE(fixture.app->window_info("fixed")->maximized);
  EXPECT_FALSE(fixture.app->window_info("fixed")->maximizable);
  EXPECT_FALSE(fixture.app->toggle_maximize("none"));
}

TEST(AppPages, NavigationToLocalFilesIsRefused) {
  Fixture fixture;
  EXPECT_FALSE(fixture.app->allows_navigation("file:///home/user/faktura.json"));
  EXPECT_TRUE(fixture.app->allows_navigation("hull://localhost/index.html"));
  EXPECT_FALSE(fixture.app->allows_new_windows());
}

TEST(AppDownloads, ClaimsFreeNamesInTheObserversFolderAndFreesFailedOnes) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("hull-app-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(folder);
  Fixture fixture;
  fixture.observer.folder = (folder / "downloads").string();
  const std::string first = fixture.app->download_destination("../x/faktura.json");
  const std::string second = fixture.app->download_destination("faktura.json");
  EXPECT_EQ(first, fixture.observer.folder.value() + "/faktura.json");
  EXPECT_EQ(second, fixture.observer.folder.value() + "/faktura (1).json");
  EXPECT_TRUE(std::filesystem::exists(first));
  fixture.app->download_failed(second);
  EXPECT_FALSE(std::filesystem::exists(second));
  fixture.app->download_finished(first);
  EXPECT_EQ(fixture.observer.finished, std::vector<std::string>{first});

  // The desktop's folder, which cannot be made here: a file stands where a folder must go.
  std::ofstream(folder / "blocker") << "x";
  fixture.backend->desktop_downloads = (folder / "blocker" / "downloads").string();
  fixture.observer.folder.reset();
  EXPECT_EQ(fixture.app->download_destination("a.json"), "");
  std::filesystem::remove_all(folder);
}

TEST(SchemeResponder, AnswersOnceAndSaysNotAnsweredWhenDropped) {
  std::vector<int> statuses;
  {
    hull::SchemeResponder responder([&](hull::SchemeResponse r) { statuses.push_back(r.status); });
    responder.respond({204, "text/plain", {}, {}});
    responder.respond({200, "text/plain", {}, {}});
    EXPECT_FALSE(responder);
  }
  {
    hull::SchemeResponder dropped([&](hull::SchemeResponse r) { statuses.push_back(r.status); });
    hull::SchemeResponder moved = std::move(dropped);
  }
  EXPECT_EQ(statuses, (std::vector<int>{204, 500}));
}

TEST(SchemeOrigin, OfUrls) {
  const std::pair<const char*, const char*> cases[] = {
      {"hull://localhost/index.html", "hull://localhost"},
      {"http://hull.localhost/a?b#c", "http://hull.localhost"},
      {"HTTPS://Example.com:8443/x", "https://Example.com:8443"},
      {"https://user:pw@example.com/", "https://example.com"},
      {"https://example.com", "https://example.com"},
      {"about:blank", "null"},
      {"data:text/html,<p>", "null"},
      {"", "null"},
      {"://host/", "null"},
      {"file:///etc/passwd", "null"},
  };
  for (const auto& [uri, origin] : cases) EXPECT_EQ(hull::origin_of(uri), origin) << uri;
  EXPECT_EQ(hull::path_of("hull://localhost/a/b?c"), "/a/b?c");
  EXPECT_EQ(hull::path_of("hull://localhost"), "");
}

}  // namespace

namespace {

TEST(AppResources, GoWithThePageAndTheWindow) {
  Fixture fixture;
  auto& resources = fixture.app->resources();
  const auto first = resources.add("main", std::make_shared<hull::RgbaImage>());
  fixture.app->page_committed("main");
  EXPECT_FALSE(resources.get("main", first));
  resources.add("main", std::make_shared<hull::RgbaImage>());
  fixture.app->window_closed("main");
  EXPECT_EQ(resources.size(), 0u);
}

TEST(AppTray, AnIconWithoutAPictureShowsTheWindowIcon) {
  static const std::uint8_t kPixels[] = {1, 2, 3, 4};
  hull::Config config;
  config.identifier = "example.app";
  config.app.windows = {hull::WindowConfig{}};
  hull::Builder::State state;
  auto owned = std::make_unique<FakeBackend>();
  FakeBackend& backend = *owned;
  hull::App app(
      std::move(state),
      hull::Context(std::move(config), hull::PackageInfo{"app", {0, 1, 0, {}, {}}, {}, {}, {}},
                    std::nullopt, hull::Image{kPixels, 1, 1}, echo_authority(),
                    std::make_unique<MapAssets>(), std::nullopt),
      std::move(owned));
  ASSERT_TRUE(app.start().ok());
  hull::TrayIcon plain;
  plain.id = "plain";
  ASSERT_TRUE(app.update_tray(plain).ok());
  hull::TrayIcon pictured;
  pictured.id = "pictured";
  pictured.icon = hull::RgbaImage({9, 9, 9, 9}, 1, 1);
  ASSERT_TRUE(app.update_tray(pictured).ok());
  ASSERT_EQ(backend.tray_icons.size(), 2u);
  ASSERT_TRUE(backend.tray_icons[0].second);
  EXPECT_EQ(backend.tray_icons[0].second->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

}  // namespace
