/*
 * Checks that parse_version turns semantic-version text into a Version of major, minor, patch,
 * pre-release and build parts, and that to_string prints it back. Valid texts must parse to the
 * expected fields and print back unchanged. Invalid texts must fail with an exact message that
 * names what went wrong and in which part. A final test covers printing a Version built by hand,
 * where empty pre-release or build strings leave their marks out.
 */
#include "hull/semver.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.hpp"

namespace {

// One accepted text and the Version it must parse to; printing must also give back the text
// exactly, so each entry holds only canonical text.
struct ValidCase {
  std::string text;
  hull::Version expected;
};

// Shows the input text quoted in failure output instead of the struct's raw bytes.
void PrintTo(const ValidCase& c, std::ostream* os) { *os << test_support::quoted(c.text); }

class SemverValid : public testing::TestWithParam<ValidCase> {};

TEST_P(SemverValid, ParsesEveryPartAndPrintsTheSameText) {
  const ValidCase& c = GetParam();
  auto parsed = hull::parse_version(c.text);
  // ASSERT, not EXPECT, so value() is never read from a failed result; the parser's own message is
  // printed when it fails.
  ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message;
  EXPECT_EQ(parsed.value(), c.expected);
  // The round trip pins the printer too: a leading zero or a stray character could not survive it.
  EXPECT_EQ(hull::to_string(parsed.value()), c.text);
}

// The last entry is 18446744073709551615, the largest value an unsigned 64-bit part holds; one
// more is refused in the invalid list below.
INSTANTIATE_TEST_SUITE_P(
    Semver, SemverValid,
    testing::Values(
        ValidCase{"0.1.0", {0, 1, 0, "", ""}}, ValidCase{"0.0.0", {0, 0, 0, "", ""}},
        ValidCase{"10.20.30", {10, 20, 30, "", ""}},
        ValidCase{"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
        ValidCase{"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
        ValidCase{"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
        ValidCase{"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
        ValidCase{"1.0.0-0alpha", {1, 0, 0, "0alpha", ""}},  // not numeric: zero allowed
        ValidCase{"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
        ValidCase{"1.0.0+001", {1, 0, 0, "", "001"}},  // build metadata may start with zero
        ValidCase{"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
        ValidCase{"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}}),
    test_support::NameByText<&ValidCase::text>());

// A refused text and the full error message expected for it, compared whole rather than by
// substring.
struct InvalidCase {
  std::string text;
  std::string message;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << test_support::quoted(c.text); }

class SemverInvalid : public testing::TestWithParam<InvalidCase> {};

TEST_P(SemverInvalid, NamesWhatIsWrongAndWhere) {
  const InvalidCase& c = GetParam();
  auto parsed = hull::parse_version(c.text);
  ASSERT_FALSE(parsed.ok()) << "accepted: " << c.text;
  // Compared exactly, so wording changes in the parser must be matched here.
  EXPECT_EQ(parsed.error().message, c.message) << c.text;
}

// Bytes that do not print are shown as escaped hex, so "\n" appears as '\x0A' and the first byte
// of a two-byte character as '\xC3'. "1.2" fails in the minor part because input ends before the
// dot that must follow it, and "1.0.0-+b" has an empty pre-release segment right before the plus.
INSTANTIATE_TEST_SUITE_P(
    Semver, SemverInvalid,
    testing::Values(
        InvalidCase{"", "empty string, expected a semantic version"},
        InvalidCase{"1", "unexpected end of input while parsing major version number"},
        InvalidCase{"1.", "unexpected end of input while parsing minor version number"},
        InvalidCase{"1.2", "unexpected end of input while parsing minor version number"},
        InvalidCase{"1.2.", "unexpected end of input while parsing patch version number"},
        InvalidCase{"x.1.0", "unexpected character 'x' while parsing major version number"},
        InvalidCase{"v1.0.0", "unexpected character 'v' while parsing major version number"},
        InvalidCase{"1.x.0", "unexpected character 'x' while parsing minor version number"},
        InvalidCase{"1.0.x", "unexpected character 'x' while parsing patch version number"},
        InvalidCase{" 1.0.0", "unexpected character ' ' while parsing major version number"},
        InvalidCase{"1.0.0 ", "unexpected character ' ' after patch version number"},
        InvalidCase{"1.0.0.0", "unexpected character '.' after patch version number"},
        InvalidCase{"1.0.0\n", "unexpected character '\\x0A' after patch version number"},
        InvalidCase{"1..0", "unexpected character '.' while parsing minor version number"},
        InvalidCase{"01.0.0", "invalid leading zero in major version number"},
        InvalidCase{"1.00.0", "invalid leading zero in minor version number"},
        InvalidCase{"1.0.01", "invalid leading zero in patch version number"},
        InvalidCase{"18446744073709551616.0.0",
                    "value of major version number exceeds 18446744073709551615"},
        InvalidCase{"1.0.99999999999999999999",
                    "value of patch version number exceeds 18446744073709551615"},
        InvalidCase{"1.0.0-", "unexpected end of input while parsing pre-release identifier"},
        InvalidCase{"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
        InvalidCase{"1.0.0-a.", "unexpected end of input while parsing pre-release identifier"},
        InvalidCase{"1.0.0-+b", "empty identifier segment in pre-release identifier"},
        InvalidCase{"1.0.0-01", "invalid leading zero in pre-release identifier"},
        InvalidCase{"1.0.0-a.007", "invalid leading zero in pre-release identifier"},
        InvalidCase{"1.0.0-a_b", "unexpected character '_' while parsing pre-release identifier"},
        InvalidCase{"1.0.0-\xC3\xA9",
                    "unexpected character '\\xC3' while parsing pre-release identifier"},
        InvalidCase{"1.0.0+", "unexpected end of input while parsing build metadata"},
        InvalidCase{"1.0.0+a..b", "empty identifier segment in build metadata"},
        InvalidCase{"1.0.0+a+b", "unexpected character '+' while parsing build metadata"}),
    test_support::NameByText<&InvalidCase::text>());

// The Version fields are in the order major, minor, patch, pre-release, build; an empty string
// means the part is absent, so its "-" or "+" is not printed.
TEST(SemverText, OmitsAbsentParts) {
  EXPECT_EQ(hull::to_string({2, 3, 4, "", ""}), "2.3.4");
  EXPECT_EQ(hull::to_string({2, 3, 4, "", "b.1"}), "2.3.4+b.1");
  EXPECT_EQ(hull::to_string({2, 3, 4, "rc.1", ""}), "2.3.4-rc.1");
}

}  // namespace
