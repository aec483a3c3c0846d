// The opener plug-in's commands: the URL scope decides before anything is opened, arguments are
// checked, and the desktop's answer reaches the page.
#include "opener/opener.hpp"

#include <gtest/gtest.h>

#include "fake_runtime.hpp"
#include "hull/acl.hpp"

namespace {

using nlohmann::json;
using testing_support::call_plugin;
using testing_support::FakeRuntime;

const hull::Scope kDefaultUrls{
    {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}, {}};

// Each test gets a fresh opener plugin with link interception on, a FakeRuntime that records what
// would be opened, and the default URL scope; call hands all three to call_plugin.
class Opener : public testing::Test {
 protected:
  testing_support::CallOutcome call(std::string_view command, hull::InvokeBody args) {
    return call_plugin(*plugin_, runtime_, command, std::move(args), scopes_);
  }

  std::unique_ptr<hull::Plugin> plugin_ = hull::opener::make_plugin({.intercept_links = true});
  FakeRuntime runtime_;
  // Holds pointers to scopes, so clearing the list leaves the plugin with no scope at all.
  std::vector<const hull::Scope*> scopes_{&kDefaultUrls};
};

TEST_F(Opener, OpenUrlInsideTheScope) {
  for (const char* url :
       {"https://example.com/a?b#c", "http://", "mailto:ana@example.com", "tel:+421900000000"}) {
    // opened is cleared for each URL, so each pass sees exactly one recorded opening.
    runtime_.opened.clear();
    const auto outcome = call("open_url", json{{"url", url}});
    EXPECT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.ok()) << url << ": " << outcome.value();
    // A successful open answers with JSON null.
    EXPECT_EQ(outcome.value(), nullptr);
    ASSERT_EQ(runtime_.opened.size(), 1u) << url;
    EXPECT_EQ(runtime_.opened[0].what, "url");
    EXPECT_EQ(runtime_.opened[0].targets, std::vector<std::string>{url});
    // program stays empty when the call has no with argument.
    EXPECT_FALSE(runtime_.opened[0].program);
  }
}

TEST_F(Opener, RefusalsOpenNothing) {
  using namespace std::string_literals;
  // Every refusal, whether by scope or by argument, comes back as a handled error. The scope match
  // is case-sensitive and covers the whole string, so an uppercase scheme, a NUL or a DEL byte
  // falls outside it, and naming a program with "with" is refused under this scope.
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "ftp://example.com/x"}}, "Not allowed to open url ftp://example.com/x"},
      {{{"url", ""}}, "Not allowed to open url "},
      {{{"url", "HTTPS://example.com"}}, "Not allowed to open url HTTPS://example.com"},
      {{{"url", "https://example.com"}, {"with", "firefox"}},
       "Not allowed to open url https://example.com with firefox"},
      {{{"url", "https://example.com/\0.evil"s}},
       "Not allowed to open url https://example.com/\0.evil"s},
      {{{"url", "https://example.com/\x7f"}}, "Not allowed to open url https://example.com/\x7f"},
      {json::object(),
       "invalid args `url` for command `open_url`: command open_url missing required key url"},
      {{{"url", {"https://x"}}},
       "invalid args `url` for command `open_url`: invalid type: sequence, expected a string"},
      {{{"url", "https://x"}, {"with", false}},
       "invalid args `with` for command `open_url`: invalid type: boolean `false`, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    const auto outcome = call("open_url", c.args);
    EXPECT_TRUE(outcome.handled);
    EXPECT_FALSE(outcome.ok()) << c.args.dump();
    EXPECT_EQ(outcome.value(), c.error) << c.args.dump();
  }
  // None of these calls may reach the runtime.
  EXPECT_TRUE(runtime_.opened.empty());
}

TEST_F(Opener, NoScopeNoOpening) {
  // With no scope at all, even a URL that the default scope allows is refused.
  scopes_.clear();
  EXPECT_EQ(call("open_url", json{{"url", "https://example.com"}}).value(),
            "Not allowed to open url https://example.com");
  EXPECT_TRUE(runtime_.opened.empty());
}

TEST_F(Opener, DesktopFailureReachesThePage) {
  // The runtime's Error text is passed to the page unchanged as the error reply.
  runtime_.outcome = hull::Error{"Failed to open https://x: no handler"};
  const auto outcome = call("open_url", json{{"url", "https://x"}});
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.value(), "Failed to open https://x: no handler");
}

TEST_F(Opener, OpenPathAndReveal) {
  // Both calls succeed under a fixture that grants only url scopes, and each records one opening
  // with its kind, program and targets.
  EXPECT_TRUE(call("open_path", json{{"path", "/tmp/a.txt"}, {"with", "gedit"}}).ok());
  EXPECT_TRUE(call("reveal_item_in_dir", json{{"paths", {"/tmp/a", "/tmp/b"}}}).ok());
  ASSERT_EQ(runtime_.opened.size(), 2u);
  EXPECT_EQ(runtime_.opened[0].what, "path");
  EXPECT_EQ(runtime_.opened[0].program, "gedit");
  EXPECT_EQ(runtime_.opened[1].what, "reveal");
  EXPECT_EQ(runtime_.opened[1].targets, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));

  // An empty paths array and a wrong key name are both argument errors, and the count check at the
  // end shows that neither recorded an opening.
  EXPECT_EQ(call("reveal_item_in_dir", json{{"paths", json::array()}}).value(),
            "invalid args `paths` for command `reveal_item_in_dir`: there is no path to reveal");
  EXPECT_EQ(call("reveal_item_in_dir", json{{"path", "/tmp/a"}}).value(),
            "invalid args `paths` for command `reveal_item_in_dir`: command reveal_item_in_dir "
            "missing required key paths");
  // A bytes payload cannot carry a path key, so it gets the same argument error form.
  EXPECT_EQ(call("open_path", std::vector<std::uint8_t>{1}).value(),
            "invalid args `path` for command `open_path`: command open_path expected a value for "
            "key path but the IPC call used a bytes payload");
  EXPECT_EQ(runtime_.opened.size(), 2u);
}

TEST_F(Opener, OtherCommandsAreNotItsOwn) {
  // Command names are matched exactly: another name, a camel-case form, an empty name or a
  // trailing space is declined without any reply.
  for (const char* command : {"open", "openUrl", "", "open_url "}) {
    const auto outcome = call(command, json{{"url", "https://x"}});
    EXPECT_FALSE(outcome.handled) << command;
    EXPECT_FALSE(outcome.reply) << command;
  }
  EXPECT_TRUE(runtime_.opened.empty());
}

TEST_F(Opener, ClickInterceptorOnlyWhenAskedFor) {
  // With intercept_links on, the plugin adds one page script that refers to the
  // plugin:opener|open_url command; with it off, the plugin adds none.
  EXPECT_EQ(plugin_->page_scripts().size(), 1u);
  EXPECT_NE(plugin_->page_scripts()[0].find("plugin:opener|open_url"), std::string_view::npos);
  EXPECT_TRUE(hull::opener::make_plugin({.intercept_links = false})->page_scripts().empty());
}

}  // namespace
