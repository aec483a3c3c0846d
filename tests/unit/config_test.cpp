/*
 * Checks the configuration built by tallvik::make_config and the package facts built by
 * tallvik::make_package_info. The window checks cover one window with a fixed size and fixed web
 * view flags. The title must split on " - " into three parts, and the identifier's dot-separated
 * labels, read backwards without the product name, must give the title's middle part. Security,
 * plug-in and bundle settings are at their defaults, and version text that cannot be parsed throws
 * a hull::Failure. The local split helper cuts both the title and the identifier, and each test
 * calls the factory itself, so no state passes between tests.
 */
#include "config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hull/bundle.hpp"
#include "hull/fatal.hpp"

namespace {

// Cuts at every occurrence of separator and keeps empty pieces, so a doubled or trailing separator
// shows up as an empty part. Example: "a - b - c" split on " - " gives {"a", "b", "c"}, while
// "a..b" split on "." gives {"a", "", "b"}.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The condition assigns at before the body uses it, and the next search starts just past the
  // separator, so overlapping matches are not counted twice.
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  // The text after the last separator, or the whole text when there is none, is always pushed, so
  // the result is never empty; an empty text gives one empty part.
  parts.push_back(text.substr(start));
  return parts;
}

TEST(Config, OneMainWindowAsTheUserFirstSeesIt) {
  const hull::Config config = tallvik::make_config();
  ASSERT_EQ(config.app.windows.size(), 1u);
  const hull::WindowConfig& window = config.app.windows.front();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_TRUE(window.create);
  EXPECT_EQ(window.width, 800.0);
  EXPECT_EQ(window.height, 600.0);
  // Each of these must test false, so none of the size limits is set.
  EXPECT_FALSE(window.min_width || window.min_height || window.max_width || window.max_height);
  // Likewise no start position is set.
  EXPECT_FALSE(window.x || window.y);
  EXPECT_FALSE(window.center);
  EXPECT_FALSE(window.maximized);
  EXPECT_FALSE(window.fullscreen);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(window.resizable && window.maximizable && window.minimizable && window.closable);
  EXPECT_TRUE(window.decorations);
  EXPECT_FALSE(window.parent.has_value());
}

TEST(Config, WebViewSettings) {
  const hull::WindowConfig window = tallvik::make_config().app.windows.at(0);
  // An unset devtools counts as off here, so both unset and false pass.
  EXPECT_FALSE(window.devtools.value_or(false));
  EXPECT_FALSE(window.zoom_hotkeys_enabled);
  EXPECT_TRUE(window.drag_drop_enabled);
  EXPECT_FALSE(window.javascript_disabled);
  EXPECT_FALSE(window.incognito);
  EXPECT_FALSE(window.use_https_scheme);
  EXPECT_FALSE(window.data_directory.has_value());
  EXPECT_FALSE(window.user_agent.has_value());
  EXPECT_FALSE(window.proxy_url.has_value());
}

TEST(Config, TitleHasThreePartsStartingWithNameAndVersion) {
  const std::string title = tallvik::make_config().app.windows.at(0).title;
  const std::vector<std::string> parts = split(title, " - ");
  // The title is streamed into the failure message so a wrong part count shows what was split.
  ASSERT_EQ(parts.size(), 3u) << title;
  EXPECT_EQ(parts[0], "Tallvik 0.1.0");
  // Catches a doubled separator, or one at either end, which split turns into an empty part.
  for (const std::string& part : parts) EXPECT_FALSE(part.empty()) << title;
  // The author part: academic title and name, then ", " and the trade.
  EXPECT_EQ(split(parts[2], ", ").size(), 2u) << parts[2];
}

TEST(Config, IdentifierIsReverseDomainEndingInTheProductName) {
  const hull::Config config = tallvik::make_config();
  EXPECT_EQ(config.product_name, "tallvik");
  EXPECT_EQ(config.version, "0.1.0");
  const std::vector<std::string> labels = split(config.identifier, ".");
  // At least two labels before the product name. The check below reads labels.size() - 1, so this
  // assertion also keeps that from underflowing.
  ASSERT_GE(labels.size(), 3u) << config.identifier;
  EXPECT_EQ(labels.back(), "tallvik");
  for (const std::string& label : labels) EXPECT_FALSE(label.empty()) << config.identifier;
  // The web address in the title is the same domain, read the other way round.
  const std::string title = config.app.windows.at(0).title;
  std::string domain;
  // Walks the labels from the one before the product name down to the first and joins them with
  // dots. For labels {"a", "b", "tallvik"}, i starts at 2, and the post-decrement test runs the
  // body with i = 1 ("b.") and then i = 0 ("a"), giving "b.a".
  for (std::size_t i = labels.size() - 1; i-- > 0;) domain += labels[i] + (i > 0 ? "." : "");
  // at(1) throws if the title has fewer than two parts; the title test above requires three.
  EXPECT_EQ(split(title, " - ").at(1), domain);
}

TEST(Config, ApplicationAndSecuritySettings) {
  const hull::Config config = tallvik::make_config();
  EXPECT_TRUE(config.app.with_global_hull);
  EXPECT_FALSE(config.app.enable_gtk_app_id);
  EXPECT_FALSE(config.app.tray_icon.has_value());
  EXPECT_FALSE(config.app.security.csp.has_value());
  EXPECT_FALSE(config.app.security.dev_csp.has_value());
  EXPECT_FALSE(config.app.security.freeze_prototype);
  EXPECT_FALSE(config.app.security.asset_protocol.enable);
  EXPECT_TRUE(config.app.security.asset_protocol.scope.empty());
  EXPECT_EQ(config.app.security.pattern, hull::SecurityPattern::Brownfield);
  EXPECT_TRUE(config.app.security.capabilities.empty());
  EXPECT_FALSE(config.app.security.headers.has_value());
  EXPECT_TRUE(config.plugins.empty());
  EXPECT_EQ(config.build.frontend_dist, "../src");
  EXPECT_FALSE(config.build.dev_url.has_value());
}

TEST(Config, BundleListsTheIconsInOrder) {
  const hull::BundleConfig bundle = tallvik::make_config().bundle;
  EXPECT_TRUE(bundle.active);
  EXPECT_EQ(bundle.targets, std::vector<std::string>{"all"});
  // package_kinds reports a result, so ok() is asserted before value() is read, and its error
  // message is printed on failure.
  auto kinds = hull::package_kinds(bundle);
  ASSERT_TRUE(kinds.ok()) << kinds.error().message;
  // The single target "all" must expand to exactly these five kinds, in this order.
  EXPECT_EQ(kinds.value(), (std::vector<std::string>{"deb", "rpm", "appimage", "nsis", "msi"}));
  EXPECT_EQ(bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                   "icons/128x128@2x.png", "icons/icon.icns",
                                                   "icons/icon.ico"}));
}

TEST(Config, PackageInformation) {
  const hull::PackageInfo info = tallvik::make_package_info();
  EXPECT_EQ(info.name, "tallvik");
  EXPECT_EQ(info.crate_name, "tallvik");
  EXPECT_EQ(info.authors, "you");
  EXPECT_FALSE(info.description.empty());
  // The version is compared field by field: 0, 1, 0, and empty strings for the two text parts.
  EXPECT_EQ(info.version, (hull::Version{0, 1, 0, "", ""}));
}

TEST(Config, BadVersionTextThrowsAFailureWithTheParseError) {
  try {
    (void)tallvik::make_package_info("0.1");
    FAIL() << "a version without a patch number was accepted";
  } catch (const hull::Failure& failure) {
    // The Failure carries a general message, and the parser's own text is kept separately in
    // detail().
    EXPECT_EQ(failure.message(), "an unexpected error occurred");
    EXPECT_EQ(failure.detail(), "unexpected end of input while parsing minor version number");
  }
}

}  // namespace
