// The application core without a toolkit: IPC dispatch and its refusals, answers that never
// come, asset requests, downloads, windows, and what an observer may take over.

#include "app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "case_name.hpp"
#include "fake_backend.hpp"
#include "hull/builder.hpp"
#include "ipc_request.hpp"

namespace {

using testing_support::FakeBackend;

// Asset store with a single file. get() gives the three bytes "<p>" for "/index.html" and nothing
// for any other path. iterate() visits nothing and page_hashes() is empty, so every asset a test
// sees comes from this one entry.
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
  // Returns whether the plug-in took the call. "echo" is resolved at once. "silent" returns true
  // but is never resolved, which the not-answered test relies on. Any other command returns false,
  // and the dispatch test expects that to come back as "Command ... not found".
  bool invoke(hull::PluginCall& call) override {
    if (call.command == "echo") {
      // nlohmann::json keeps object keys sorted, so arguments {"a":1} from window "main" come back
      // as {"args":{"a":1},"window":"main"}. std::get throws if the arguments are not held as
      // JSON.
      call.invoke.resolver.resolve(
          {{"args", std::get<nlohmann::json>(call.invoke.args)}, {"window", call.window_label}});
      return true;
    }
    return call.command == "silent";
  }
};

// Grants these four plug-in commands to windows whose label matches "main", from the local origin.
// "missing" and "nobody|thing" are granted so that those calls pass the ACL and reach the
// not-found answer. "plugin:echo|other" has no grant, and a window labelled "other" matches no
// pattern; these give the dispatch test its two ACL refusals.
hull::Authority echo_authority() {
  hull::ResolvedPermissions set;
  hull::CommandGrant grant;
  grant.windows.push_back(hull::LabelPattern::compile("main").value());
  grant.origin = {hull::Origin::Kind::Local, {}};
  for (const char* command :
       {"plugin:echo|echo", "plugin:echo|silent", "plugin:echo|missing", "plugin:nobody|thing"}) {
    // Each command keeps a list of grants; the same single grant is added to each of the four.
    set.allowed_commands[command].push_back(grant);
  }
  return hull::Authority({}, std::move(set));
}

// Context for an app called "app", with the given windows, the grants of echo_authority() and
// MapAssets as its only files. The optional slots stay empty here; the tray test below fills the
// second of them with an icon image.
hull::Context test_context(std::vector<hull::WindowConfig> windows) {
  hull::Config config;
  config.identifier = "example.app";
  config.app.windows = std::move(windows);
  return hull::Context(std::move(config), hull::PackageInfo{"app", {0, 1, 0, {}, {}}, {}, {}, {}},
                       std::nullopt, std::nullopt, echo_authority(), std::make_unique<MapAssets>(),
                       std::nullopt);
}

// Records what the app reports and takes over one route. Refused navigations are kept as "label
// uri" strings in call order, and finished downloads as paths. `folder` is offered as the
// downloads folder; when it is empty, the download test expects the backend's desktop folder
// instead. serve() claims only "/taken" and returns false for everything else, so normal asset
// serving goes on.
class TestObserver final : public hull::Observer {
 public:
  std::vector<std::string> page_scripts() override { return {"/* observer */"}; }
  std::optional<std::string> downloads_folder() override { return folder; }
  void navigation_refused(std::string_view label, std::string_view uri) override {
    refused.push_back(std::string(label) + " " + std::string(uri));
  }
  void download_finished(const std::string& path) override { finished.push_back(path); }
  bool serve(const hull::SchemeRequest& request, hull::SchemeResponder& responder) override {
    if (request.path != "/taken") return false;
    // Moving the responder out keeps the request open. A SchemeResponder dropped unanswered sends
    // 500, as the SchemeResponder test shows, so "/taken" stays pending until the test answers
    // through `kept`.
    kept = std::move(responder);
    return true;
  }
  std::optional<std::string> folder;
  std::vector<std::string> finished;
  std::vector<std::string> refused;
  hull::SchemeResponder kept;
};

// A call's body as the bridge writes it: key, callback id, error id and media type, one line
// each, then the JSON payload.
std::vector<std::uint8_t> framed(std::string_view key, std::string_view payload) {
  // For example, key "K" and payload "{}" give "K\n1\n2\napplication/json\n{}". The head is the
  // key length plus 22 bytes, which the body-limit test uses to size its payloads.
  const std::string text = std::string(key) + "\n1\n2\napplication/json\n" + std::string(payload);
  return {text.begin(), text.end()};
}

struct Fixture {
  // Builds an App with the echo plug-in, the test observer and a FakeBackend, then starts it. The
  // default argument gives one window with default configuration, and a null handler leaves the
  // state's own handler in place.
  explicit Fixture(std::vector<hull::WindowConfig> windows = {hull::WindowConfig{}},
                   hull::InvokeHandler handler = nullptr) {
    hull::Builder::State state;
    state.plugins.push_back(std::make_unique<EchoPlugin>());
    if (handler) state.handler = std::move(handler);
    // The App keeps this address. `observer` is declared before `app`, so it is built first and
    // destroyed last, and the pointer stays valid for the App's whole life.
    state.observer = &observer;
    auto owned = std::make_unique<FakeBackend>();
    // The raw pointer is taken before ownership moves into the App; it stays valid as long as
    // `app` holds the backend.
    backend = owned.get();
    app = std::make_unique<hull::App>(std::move(state), test_context(std::move(windows)),
                                      std::move(owned));
    // A failed start is recorded as a failure, but construction finishes, so the test's own checks
    // still run.
    EXPECT_TRUE(app->start().ok());
  }

  // One IPC call as the bridge sends it; the response, if one came.
  std::optional<hull::SchemeResponse> call(std::string command, std::string body = "{}",
                                           std::string label = "main",
                                           std::string page = "hull://localhost/index.html") {
    // The result holds only an answer given before serve_ipc_request returns. Tests that expect a
    // later answer use send() with an `answer` that outlives the call.
    std::optional<hull::SchemeResponse> answer;
    send(answer, std::move(command), std::move(body), std::move(label), std::move(page));
    return answer;
  }

  // The same call, its response put into `answer` whenever it comes.
  void send(std::optional<hull::SchemeResponse>& answer, std::string command,
            std::string body = "{}", std::string label = "main",
            std::string page = "hull://localhost/index.html") {
    // The responder captures `answer` by reference, so the caller must keep it alive until the
    // response arrives, for instance across backend->run_posted().
    hull::SchemeRequest request;
    request.method = "POST";
    // The command travels in the path, escaped: "plugin:echo|echo" becomes
    // "/plugin%3Aecho%7Cecho".
    request.path = "/" + escape(command);
    // Framing with the app's own invoke key is what makes the call count. The forged-request test
    // shows that a body with another key gets no verdict at all.
    request.body = framed(app->invoke_key(), body);
    request.page_uri = std::move(page);
    request.webview_label = std::move(label);
    app->serve_ipc_request(
        std::move(request),
        hull::SchemeResponder([&answer](hull::SchemeResponse r) { answer = std::move(r); }));
  }

  // As encodeURIComponent() writes the characters test commands use.
  static std::string escape(const std::string& text) {
    // Encodes only ':' as %3A and '|' as %7C and copies every other character unchanged. That
    // covers the commands these tests send.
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

  // Declared first so that it outlives `app`, which holds its address.
  TestObserver observer;
  // Non-owning; the FakeBackend itself belongs to `app`.
  FakeBackend* backend = nullptr;
  std::unique_ptr<hull::App> app;
};

std::string header(const hull::SchemeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<none>";
}

// The body bytes read as text, byte for byte.
std::string text(const hull::SchemeResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

// Every answer here, refusals included, arrives with status 200. The verdict is in the
// Hull-Response header and the result or message is JSON in the body. The handler answers "greet"
// with "hello" and returns false for anything else, so "nope" is reported as not found.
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
    // Every case sends {"a":1}, which the echo plug-in hands back under "args".
    const auto answer = fixture.call(c.command, R"({"a":1})", c.window);
    ASSERT_TRUE(answer) << c.label;
    EXPECT_EQ(answer->status, 200) << c.label;
    EXPECT_EQ(header(*answer, "Hull-Response"), c.verdict) << c.label;
    EXPECT_EQ(text(*answer), c.body) << c.label;
    EXPECT_EQ(header(*answer, "Access-Control-Allow-Origin"), "hull://localhost") << c.label;
  }
}

TEST(AppDispatch, TheCallersPlaceIsTheOriginOfItsAddressAlone) {
  // What history.replaceState() can leave in the address bar of a page of ours must not make it
  // a stranger; and whatever the page, replies name only our own origin.
  const struct {
    const char* page;
    const char* verdict;
  } cases[] = {
      {"hull://localhost/index.html", "ok"},
      {"hull://localhost/index.html?q=%zz", "ok"},
      {"hull://localhost/index.html#%", "ok"},
      {"hull://localhost/index.html?x=%E2%82", "ok"},
      {"hull://localhost/index.html#%E2%8", "ok"},
      {"hull://localhost/index.html?%", "ok"},
      {"hull://localhost?q=%zz", "ok"},
      {"hull://localhost#%", "ok"},
      {"hull://localhost", "ok"},
      {"hull://localhost/\xff\xfe?\xc3#\x80", "ok"},
      {"hull://localhost/a@evil.example/", "ok"},
      {"https://evil.example/x", "error"},
      {"hull://localhost.evil/", "error"},
      {"hull://localhost:1/", "error"},
      {"hull://evil.example/?hull://localhost", "error"},
      {"hull://evil.example#hull://localhost/", "error"},
      {"ipc://localhost/", "error"},
      {"about:blank", "error"},
      {"", "error"},
  };
  Fixture fixture;
  for (const auto& c : cases) {
    const auto answer = fixture.call("plugin:echo|echo", "{}", "main", c.page);
    ASSERT_TRUE(answer) << c.page;
    EXPECT_EQ(header(*answer, "Hull-Response"), c.verdict) << test_support::quoted(c.page);
    // The allowed-origin header names our own origin even when the page was refused.
    EXPECT_EQ(header(*answer, "Access-Control-Allow-Origin"), "hull://localhost") << c.page;
  }
}

// A body of exactly kMaxRequestBody bytes is accepted, and one byte more is refused without
// calling the handler. A body the backend flagged as cut short is refused even though the part it
// holds is a well-formed call.
TEST(AppDispatch, BodiesBeyondTheLimitAreRefusedUnread) {
  std::vector<std::size_t> heard;
  Fixture fixture({hull::WindowConfig{}}, [&heard](hull::Invoke invoke) {
    // Records the length of the received "name", so the test can check that the whole payload
    // reached the handler.
    heard.push_back(std::get<nlohmann::json>(invoke.args)["name"].get<std::string>().size());
    invoke.resolver.resolve(nullptr);
    return true;
  });
  // The JSON payload that makes the whole body, head included, `size` bytes long.
  const std::size_t head = framed(fixture.app->invoke_key(), "").size();
  // `open` is 9 bytes and `close` is 2, so a total of `size` bytes needs size − head − 11 'x'
  // characters, where head is the key length plus 22.
  const std::string open = R"({"name":")", close = R"("})";
  const auto body_of = [&](std::size_t size) {
    // size must be at least head + 11; a smaller size would make the count wrap around as
    // std::size_t.
    return open + std::string(size - head - open.size() - close.size(), 'x') + close;
  };
  std::optional<hull::SchemeResponse> at_limit;
  // A body of exactly the limit must be accepted.
  fixture.send(at_limit, "greet", body_of(hull::kMaxRequestBody));
  // Parsed on a thread of its own, then answered on the main thread.
  EXPECT_FALSE(at_limit);
  // The handler has not run yet; nothing reaches it until the posted work runs.
  EXPECT_TRUE(heard.empty());
  // Runs the work posted back to the main thread, which calls the handler and sends the answer.
  fixture.backend->run_posted();
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(header(*at_limit, "Hull-Response"), "ok");
  // The handler saw every 'x', so no part of a body at the limit was dropped.
  EXPECT_EQ(heard,
            std::vector<std::size_t>{hull::kMaxRequestBody - head - open.size() - close.size()});

  // One byte over is refused synchronously: call() already holds the answer, and the handler count
  // stays at one.
  const auto past = fixture.call("greet", body_of(hull::kMaxRequestBody + 1));
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 200);
  EXPECT_EQ(header(*past, "Hull-Response"), "error");
  // The limit named is 16 × 1024 × 1024 = 16777216 bytes.
  EXPECT_EQ(text(*past),
            R"x("IPC request body is larger than the limit of 16 MiB (16777216 bytes)")x");
  EXPECT_EQ(heard.size(), 1u);

  // A back end that stopped reading says so; the start it read is never taken for the call.
  hull::SchemeRequest cut;
  cut.method = "POST";
  cut.path = "/greet";
  cut.body = framed(fixture.app->invoke_key(), R"({"name":"x"})");
  // Set by a backend that stopped reading. The framed body is a complete call to "greet", yet the
  // answer is an error and the handler is not called.
  cut.body_too_long = true;
  cut.page_uri = "hull://localhost/index.html";
  cut.webview_label = "main";
  std::optional<hull::SchemeResponse> answer;
  fixture.app->serve_ipc_request(
      cut, hull::SchemeResponder([&](hull::SchemeResponse r) { answer = std::move(r); }));
  ASSERT_TRUE(answer);
  EXPECT_EQ(header(*answer, "Hull-Response"), "error");
  EXPECT_EQ(heard.size(), 1u);

  // Without the key nothing tells the sender anything, however long its body.
  cut.body = framed("0123", R"({"name":"x"})");
  answer.reset();
  fixture.app->serve_ipc_request(
      cut, hull::SchemeResponder([&](hull::SchemeResponse r) { answer = std::move(r); }));
  ASSERT_TRUE(answer);
  // Only the key differs from the request above, and body_too_long is still set. The answer
  // carries no verdict header instead of the size error.
  EXPECT_EQ(header(*answer, "Hull-Response"), "<none>");
  EXPECT_EQ(heard.size(), 1u);
}

// Taking a call by returning true and then dropping its resolver unanswered makes the app reply
// 500 "not answered". The plug-in case shows the same for "silent", which returns true without
// resolving.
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

// Copies of a resolver share one pending answer. The first resolve() sends it, later ones are
// ignored, and dropping the last copy afterwards sends nothing more. The responder runs on
// whichever thread resolves, hence the atomic counter.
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
    request.body = framed(fixture.app->invoke_key(), "{}");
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
  // Each thread captures its own copy of the resolver, so two copies resolve concurrently.
  for (int value : {41, 42}) {
    answering.emplace_back([resolver = kept, value]() mutable { resolver.resolve(value); });
  }
  for (auto& thread : answering) thread.join();
  // Dropping the last copy after the answer must not add a "not answered" reply; `sends` staying
  // at 1 checks that.
  kept = {};
  EXPECT_EQ(sends, 1);
  // Which thread wins is not fixed, so either value is accepted.
  EXPECT_TRUE(body == "41" || body == "42") << body;
}

// `forged` carries "0123" in place of the app's invoke key, and `preflight` is an OPTIONS request
// with no body. Neither sets a page address or a window label. Both must be answered without a
// verdict header and without reaching the handler.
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
  forged.body = framed("0123", "{}");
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

// The root path "/" is served from "/index.html", and the CORS header names our origin whoever
// asks. A path the observer claims gets no answer until the observer responds, and then that
// response goes out unchanged.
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
  // Whatever page asks, only our own origin may read the files.
  for (const char* asker : {"https://evil.example/", "hull://other-host/", "about:blank", ""}) {
    request.page_uri = asker;
    page.reset();
    fixture.app->serve_asset_request(
        request, hull::SchemeResponder([&](hull::SchemeResponse r) { page = std::move(r); }));
    ASSERT_TRUE(page) << asker;
    EXPECT_EQ(header(*page, "Access-Control-Allow-Origin"), "hull://localhost") << asker;
  }

  request.path = "/taken";
  fixture.app->serve_asset_request(
      request, hull::SchemeResponder([&](hull::SchemeResponse r) { taken = std::move(r); }));
  // Still pending, because the observer kept the responder instead of answering.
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
  // Two windows, because "later" has create = false.
  ASSERT_EQ(fixture.backend->created.size(), 2u);
  // Index 1 is "tool\"x", the second window opened.
  const auto& created = fixture.backend->created[1];
  EXPECT_EQ(created.start_url, "hull://localhost/tool.html");
  EXPECT_EQ(created.script_pages, "hull://localhost/*");
  ASSERT_EQ(created.scripts.size(), 4u);  // IPC client, metadata, plug-in, observer
  EXPECT_NE(created.scripts[0].find(fixture.app->invoke_key()), std::string::npos);
  // The label appears JSON-escaped in the metadata script: the quote in tool"x is written as \".
  EXPECT_NE(created.scripts[1].find(R"("tool\"x")"), std::string::npos);
  EXPECT_EQ(created.scripts[2], "/* echo page */");
  EXPECT_EQ(created.scripts[3], "/* observer */");
  // Only opened windows are listed, in configuration order.
  EXPECT_EQ(fixture.app->window_labels(), (std::vector<std::string>{"main", "tool\"x"}));

  fixture.app->window_closed("main");
  // tool"x is still open, so no quit yet.
  EXPECT_FALSE(fixture.backend->quit_asked);
  fixture.app->window_closed("tool\"x");
  EXPECT_TRUE(fixture.backend->quit_asked);
}

// toggle_maximize() returns true for an open window even when it is configured as not maximizable,
// but leaves that window's state unchanged. It returns false for a label with no window.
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

TEST(AppPages, FramesGoNowhereButOurOwnOrigin) {
  // Anywhere else the invoice page, and everything typed into it, would be gone.
  const struct {
    const char* uri;
    bool navigation;  // a frame may start going there
    bool page;        // the main frame may show what came back
  } cases[] = {
      {"hull://localhost/index.html", true, true},
      {"hull://localhost/", true, true},
      {"hull://localhost", true, true},
      {"hull://localhost/index.html?q=%zz#%", true, true},
      {"hull://localhost#top", true, true},
      {"hull://localhost?x", true, true},
      // A download the page started; a document it made must not replace the page.
      {"blob:hull://localhost/1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed", true, false},
      {"http://example.com/", false, false},
      {"https://example.com/", false, false},
      {"https://hull://localhost/", false, false},
      {"about:blank", false, false},
      {"about:srcdoc", false, false},
      {"ipc://localhost/greet", false, false},
      {"hull://other-host/", false, false},
      {"hull://localhost.evil/", false, false},
      {"hull://localhost:8080/", false, false},
      {"hull://user@localhost/", false, false},
      {"hull:/localhost/", false, false},
      {"hull:localhost", false, false},
      {"HULL://localhost/", false, false},
      {"file:///home/user/faktura.json", false, false},
      {"data:text/html,<p>away</p>", false, false},
      {"mailto:ana@example.com", false, false},
      {"tel:+421900000000", false, false},
      {"javascript:alert(1)", false, false},
      {"blob:https://evil.example/1b9d6bcd", false, false},
      {"blob:null/1b9d6bcd", false, false},
      {"blob:hull://localhost.evil/1b9d6bcd", false, false},
      {"", false, false},
  };
  Fixture fixture;
  std::vector<std::string> expected_refusals;
  for (const auto& c : cases) {
    EXPECT_EQ(fixture.app->allows_navigation("main", c.uri), c.navigation) << c.uri;
    // Every refusal, of either kind, is reported to the observer as "main <uri>" in call order. An
    // address refused on both counts therefore appears twice.
    if (!c.navigation) expected_refusals.push_back(std::string("main ") + c.uri);
    EXPECT_EQ(fixture.app->allows_page("main", c.uri), c.page) << c.uri;
    if (!c.page) expected_refusals.push_back(std::string("main ") + c.uri);
  }
  EXPECT_EQ(fixture.observer.refused, expected_refusals);
  // Pages may not open new windows.
  EXPECT_FALSE(fixture.app->allows_new_windows());
}

// A destination is claimed by creating the file, so a second download with the same name gets "
// (1)" before the extension. Directory parts of the suggested name are dropped. A failed download
// deletes its claimed file, and a finished one is reported to the observer.
TEST(AppDownloads, ClaimsFreeNamesInTheObserversFolderAndFreesFailedOnes) {
  const auto folder =
      std::filesystem::temp_directory_path() /
      ("hull-app-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears anything an earlier run may have left, which would otherwise take the names.
  std::filesystem::remove_all(folder);
  Fixture fixture;
  fixture.observer.folder = (folder / "downloads").string();
  // The "../x/" part is dropped, so the file lands directly in the folder.
  const std::string first = fixture.app->download_destination("../x/faktura.json");
  const std::string second = fixture.app->download_destination("faktura.json");
  EXPECT_EQ(first, fixture.observer.folder.value() + "/faktura.json");
  EXPECT_EQ(second, fixture.observer.folder.value() + "/faktura (1).json");
  // The claimed file exists already, before any download writes to it.
  EXPECT_TRUE(std::filesystem::exists(first));
  // The first argument names the window and the download's URL.
  fixture.app->download_failed({"main", "blob:b"}, second);
  EXPECT_FALSE(std::filesystem::exists(second));
  fixture.app->download_finished({"main", "blob:a"}, first);
  EXPECT_EQ(fixture.observer.finished, std::vector<std::string>{first});

  // The desktop's folder, which cannot be made here: a file stands where a folder must go.
  std::ofstream(folder / "blocker") << "x";
  // With the observer's folder reset, the backend's desktop folder is used. "blocker" is a plain
  // file where that folder's parent would have to be, so nothing can be created and the
  // destination comes back empty.
  fixture.backend->desktop_downloads = (folder / "blocker" / "downloads").string();
  fixture.observer.folder.reset();
  EXPECT_EQ(fixture.app->download_destination("a.json"), "");
  std::filesystem::remove_all(folder);
}

// Download outcomes go out as events to listeners in the window that started the download.
// Listener 7 in "main" listens for any target. Listener 8 lives in "other" and targets only web
// view "other", so it hears nothing about a download from "main".
TEST(AppDownloads, TellsThePageThatStartedADownloadHowItEnded) {
  Fixture fixture;
  const hull::EventTarget any{hull::EventTarget::Kind::Any, {}};
  fixture.app->listeners().listen("hull://download", any, "main", 7);
  // A page listening for its own web view only, in another web view, is not told.
  fixture.app->listeners().listen(
      "hull://download", hull::EventTarget{hull::EventTarget::Kind::Webview, "other"}, "other", 8);
  // Forgets earlier scripts, so only the two download events are counted.
  fixture.backend->scripts.clear();

  // No file could be claimed for the first; the second landed.
  fixture.app->download_failed({"main", "blob:hull://localhost/a"}, "");
  fixture.app->download_finished({"main", "blob:hull://localhost/b"}, "");
  ASSERT_EQ(fixture.backend->scripts.size(), 2u);
  const struct {
    const char* url;
    const char* outcome;
  } expected[] = {{"blob:hull://localhost/a", "failed"}, {"blob:hull://localhost/b", "finished"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& [label, script] = fixture.backend->scripts[i];
    EXPECT_EQ(label, "main");
    // The event script names listener 7 as window["_7"]; the payload gives the outcome first, then
    // the URL.
    EXPECT_NE(script.find("window[\"_7\"]"), std::string::npos) << script;
    EXPECT_NE(script.find("\"event\":\"hull://download\""), std::string::npos) << script;
    EXPECT_NE(script.find("\"payload\":{\"outcome\":\"" + std::string(expected[i].outcome) +
                          "\",\"url\":\"" + expected[i].url + "\"}"),
              std::string::npos)
        << script;
  }
}

// A SchemeResponder answers once: a second respond() is ignored, and the responder then tests
// false. Dropped unanswered, it sends 500. After a move only one 500 is sent, so the moved-from
// object sends nothing.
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
  // What a page may put into its own address: the origin is read before any of it.
  const std::pair<std::string_view, const char*> odd[] = {
      {"hull://localhost/index.html?q=%zz", "hull://localhost"},
      {"hull://localhost/index.html#%", "hull://localhost"},
      {"hull://localhost/index.html?x=%E2%82", "hull://localhost"},
      {"hull://localhost/index.html#%E2%8", "hull://localhost"},
      {"hull://localhost/%zz/%", "hull://localhost"},
      {"hull://localhost?q=%zz", "hull://localhost"},
      {"hull://localhost#%", "hull://localhost"},
      {"hull://localhost/\xff\xfe?\xc3#\x80", "hull://localhost"},
      {"hull://localhost/a@b?c@d#e@f", "hull://localhost"},
      {"hull://localhost?@evil.example", "hull://localhost"},
      {"hull://localhost#@evil.example", "hull://localhost"},
      {"hull://localhost:0/?%", "hull://localhost:0"},
      {"hull://evil.example#hull://localhost", "hull://evil.example"},
  };
  // In these cases the origin ends at the first '/', '?' or '#'. An '@' or a whole address after
  // that point belongs to the path, query or fragment and does not become user info or host.
  for (const auto& [uri, origin] : odd) {
    EXPECT_EQ(hull::origin_of(uri), origin) << test_support::quoted(uri);
  }
  // is_address_at accepts the origin followed by '#'. It rejects an empty origin and a host that
  // merely starts with the origin.
  EXPECT_TRUE(hull::is_address_at("hull://localhost#x", "hull://localhost"));
  EXPECT_FALSE(hull::is_address_at("hull://localhost", ""));
  EXPECT_FALSE(hull::is_address_at("hull://localhostx/", "hull://localhost"));
  // path_of keeps the query and gives "" when the address has no path.
  EXPECT_EQ(hull::path_of("hull://localhost/a/b?c"), "/a/b?c");
  EXPECT_EQ(hull::path_of("hull://localhost"), "");
}

}  // namespace

namespace {

// A resource added for a window is dropped when a new page commits in it. Whatever is left is
// dropped when the window closes.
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

// A tray icon with no picture of its own gets the icon image given to Context, here a 1x1 image
// with pixels {1, 2, 3, 4}.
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
  // Each update_tray call reaches the backend in call order, so entry 0 is "plain".
  ASSERT_EQ(backend.tray_icons.size(), 2u);
  ASSERT_TRUE(backend.tray_icons[0].second);
  EXPECT_EQ(backend.tray_icons[0].second->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

}  // namespace
