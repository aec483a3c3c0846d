#include "request_path.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.hpp"

namespace {

struct Case {
  const char* url_path;  // request URL with the origin removed
  const char* expected;  // path without its leading "/"
};

void PrintTo(const Case& c, std::ostream* os) { *os << test_support::quoted(c.url_path); }

class RequestPathTest : public testing::TestWithParam<Case> {};

TEST_P(RequestPathTest, Normalises) {
  EXPECT_EQ(hull::request_path(GetParam().url_path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    RequestPath, RequestPathTest,
    testing::Values(
        // The bare origin, with or without its slash, is the start page.
        Case{"", "index.html"}, Case{"/", "index.html"}, Case{"/?x=1", "index.html"},
        Case{"/index.html", "index.html"},
        // Query and fragment are cut wherever the first of them starts.
        Case{"/index.js?x=1#y", "index.js"}, Case{"/index.js#y?x=1", "index.js"},
        Case{"/a?b/c#d", "a"},
        // Exactly one trailing slash goes.
        Case{"/index.html/", "index.html"}, Case{"/sub/", "sub"}, Case{"/sub//", "sub/"},
        // "//" loses its trailing slash, is no longer empty, then loses the leading one.
        Case{"//", ""},
        // Paths that are not in any table pass through unchanged, case included.
        Case{"/nothing/here", "nothing/here"}, Case{"/Index.html", "Index.html"},
        Case{"index.html", "index.html"},
        // Percent-decoding, after the trailing slash is dropped.
        Case{"/index%2Ejs", "index.js"}, Case{"/index%2ejs", "index.js"}, Case{"/a%20b", "a b"},
        Case{"/a+b", "a+b"}, Case{"/a%2F", "a/"}, Case{"/%2Findex.html", "/index.html"},
        Case{"/%C4%BEad.txt", "ľad.txt"}, Case{"/%F0%9F%98%80", "\U0001F600"},
        // A "%" without two hex digits is kept as it is.
        Case{"/100%", "100%"}, Case{"/%4", "%4"}, Case{"/%zz", "%zz"}, Case{"/%%41", "%A"},
        // Bytes that are not UTF-8 become U+FFFD, one per broken sequence.
        Case{"/%FF", "\uFFFD"}, Case{"/a%E2%82b", "a\uFFFDb"}, Case{"/%C0%AF", "\uFFFD\uFFFD"},
        Case{"/%ED%A0%80", "\uFFFD\uFFFD\uFFFD"}, Case{"/%F4%90%80%80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        Case{"/%E2%82", "\uFFFD"}),
    test_support::NameByText<&Case::url_path>());

}  // namespace
