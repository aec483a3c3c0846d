/*
 * Tests hull::package_kinds, which turns a BundleConfig's active flag and target names into
 * package kinds or an error. "all" expands to every kind, names are de-duplicated and reordered
 * into the shell's fixed order, and an inactive bundle or an empty target list yields no kinds. An
 * unknown name fails the whole call.
 */
#include "hull/bundle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kinds = std::vector<std::string>;
// The shell's own order. Expected results for "all" and for named kinds are compared against this
// sequence.
const Kinds kEvery = {"deb", "rpm", "appimage", "nsis", "msi"};

struct Case {
  const char* name;
  bool active;
  Kinds targets;
  Kinds expected;
};

TEST(PackageKinds, ResolvesTheTargets) {
  const Case cases[] = {
      {"all stands for every kind", true, {"all"}, kEvery},
      {"named kinds come in the shell's order",
       true,
       {"msi", "appimage", "deb"},
       {"deb", "appimage", "msi"}},
      {"a kind named twice is made once", true, {"all", "deb", "deb"}, kEvery},
      {"an inactive bundle makes nothing", false, {"all"}, {}},
      {"no targets, no packages", true, {}, {}},
  };
  for (const Case& c : cases) {
    hull::BundleConfig bundle;
    bundle.active = c.active;
    bundle.targets = c.targets;
    auto kinds = hull::package_kinds(bundle);
    ASSERT_TRUE(kinds.ok()) << c.name << ": " << kinds.error().message;
    EXPECT_EQ(kinds.value(), c.expected) << c.name;
  }
}

TEST(PackageKinds, RejectsAnUnknownKind) {
  hull::BundleConfig bundle;
  bundle.active = true;
  bundle.targets = {"deb", "snap"};
  auto kinds = hull::package_kinds(bundle);
  ASSERT_FALSE(kinds.ok());
  // The error quotes the unknown kind in double quotes, and the valid "deb" beside it does not
  // prevent the failure.
  EXPECT_NE(kinds.error().message.find("\"snap\""), std::string::npos) << kinds.error().message;
}

}  // namespace
