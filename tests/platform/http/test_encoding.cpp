// Query-value encoding and the body unescape rule.
#include <gtest/gtest.h>

#include "platform/http/encoding.h"

namespace aranea::http {
namespace {

TEST(PercentEncode, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"&=#%+", "%26%3D%23%25%2B"},
        {"?/:;@!$'()*,", "%3F%2F%3A%3B%40%21%24%27%28%29%2A%2C"},
        {"\"<>\\^`{|}[]", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
        {"J\xC3\xBCrgen", "J%C3%BCrgen"},
        {"\xF0\x9F\x95\xB7", "%F0%9F%95%B7"},
        {std::string("a\0b", 3), "a%00b"},
        {"\n\x7F", "%0A%7F"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode(in), out) << in;
}

TEST(UnescapeBackslashes, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "plain text"},
        {"", ""},
        {"J\\u00fcrgen", "J\xC3\xBCrgen"},
        {"J\\u00FCrgen", "J\xC3\xBCrgen"},
        {"\\u0041\\u0042", "AB"},
        {"\\u20AC", "\xE2\x82\xAC"},
        {"\\uD83D\\uDD77", "\xF0\x9F\x95\xB7"},          // surrogate pair -> one character
        {"\\uD83Dx", "\xEF\xBF\xBDx"},                   // lone high surrogate
        {"\\uDD77", "\xEF\xBF\xBD"},                     // lone low surrogate
        {"\\uD83D\\u0041", "\xEF\xBF\xBD" "A"},          // high surrogate then no low one
        {"a\\nb\\rc\\td", "a\nb\rc\td"},
        {"\\\\", "\\"},
        {"\\/", "/"},
        {"\\\"", "\""},
        {"\\\\u0041", "\\u0041"},                        // the doubled backslash is consumed first
        {"\\q", "\\q"},                                  // other letters stay for the JSON reader
        {"\\b\\f", "\\b\\f"},
        {"\\u12", "\\u12"},                              // not four hex digits
        {"\\u12G4", "\\u12G4"},
        {"end\\", "end\\"},                              // final lone backslash
        {"\\\xC3\xA9", "\xC3\xA9"},                      // non-ASCII after a backslash: that character
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(unescape_backslashes(in), out) << in;
}

}  // namespace
}  // namespace aranea::http
