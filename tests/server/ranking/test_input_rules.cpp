// The accept rules for nicknames and numbers, and the download's escaping, without the network.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/http/encoding.h"
#include "server/ranking/input_rules.h"
#include "server/ranking/ranking_document.h"

namespace aranea::ranking_server {
namespace {

// Length is counted in code points, not bytes: 32 euro signs are 96 bytes and pass, while 33 ASCII
// letters are 33 bytes and fail. The why text names the failing row, since many of these names
// cannot be printed.
TEST(NicknameRule, Table) {
    struct Case { std::string name; bool valid; const char* why; };
    std::string wide32, wide33;
    for (int i = 0; i < 32; ++i) wide32 += "\xE2\x82\xAC";   // euro sign, 3 bytes
    wide33 = wide32 + "\xE2\x82\xAC";
    // The NUL case passes its length explicitly, because a plain literal would end at the NUL and
    // test the valid name "a". The malformed sequences must be refused as a whole, not repaired or
    // cut.
    const std::vector<Case> cases = {
        {"a", true, "one letter"},
        {" ", true, "a space is printable"},
        {std::string(32, 'x'), true, "32 ASCII"},
        {std::string(33, 'x'), false, "33 ASCII"},
        {wide32, true, "32 three-byte code points (96 bytes)"},
        {wide33, false, "33 three-byte code points"},
        {"", false, "empty"},
        {std::string("a\0b", 3), false, "NUL"},
        {"a\x1F", false, "unit separator"},
        {"a\x7F", false, "DEL"},
        {"a\xC2\x80", false, "first C1 control"},
        {"a\xC2\x9F", false, "last C1 control"},
        {"a\xC2\xA0", true, "no-break space follows the C1 block"},
        {"\xC3\xA9t\xC3\xA9", true, "two-byte letters"},
        {"\xF0\x9F\x95\xB7", true, "four-byte character"},
        {"\xC3", false, "truncated two-byte"},
        {"\xE2\x82", false, "truncated three-byte"},
        {"\x80", false, "lone continuation"},
        {"\xC0\x80", false, "overlong NUL"},
        {"\xE0\x80\xAF", false, "overlong slash"},
        {"\xF0\x82\x82\xAC", false, "overlong euro"},
        {"\xED\xA0\x80", false, "high surrogate"},
        {"\xED\xBF\xBF", false, "low surrogate"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
        {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
        {"\xF8\x88\x80\x80\x80", false, "five-byte form"},
        {"\xC3\x28", false, "bad continuation"},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_nickname(c.name), c.valid) << c.why;
}

// What a name is stored as, and the key that makes look-alikes one name.
TEST(NicknameNormalisation, Table) {
    struct Case { std::string in; const char* shown; const char* key; };
    const std::vector<Case> cases = {
        {"Weaver", "Weaver", "weaver"},
        {"  Weaver ", "Weaver", "weaver"},
        {"\xE3\x80\x80Weaver\xC2\xA0", "Weaver", "weaver"},          // ideographic and no-break spaces
        {"Orb  Weaver", "Orb  Weaver", "orb  weaver"},                    // inner spaces stay
        {"cafe\xCC\x81", "caf\xC3\xA9", "caf\xC3\xA9"},                   // composed
        {"Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e", "strasse"},              // folded like STRASSE
        {"\xEF\xBC\xB7x", "\xEF\xBC\xB7x", "wx"},                         // full-width letter: its key is plain
        {"\xEF\xAC\x81n", "\xEF\xAC\x81n", "fin"},                         // the fi ligature
    };
    for (const Case& c : cases) {
        auto n = normalize_nickname(c.in);
        ASSERT_TRUE(n) << c.in;
        EXPECT_EQ(n->shown, c.shown) << c.in;
        EXPECT_EQ(n->key, c.key) << c.in;
        // An upload looks its name up without the looks: the same stored form, plain or not.
        auto lookup = normalize_nickname(c.in, /*with_looks=*/false);
        ASSERT_TRUE(lookup) << c.in;
        EXPECT_EQ(lookup->shown, c.shown) << c.in;
    }
    for (const char* bad : {"", " ", "   ", "\xE2\x80\x8B", "a\xE2\x80\xAE", "\xEF\xBB\xBF" "a", "a\x01", "a\x7F"}) {
        EXPECT_FALSE(normalize_nickname(bad)) << bad;
        EXPECT_FALSE(normalize_nickname(bad, /*with_looks=*/false)) << bad;
    }
    EXPECT_EQ(normalize_nickname("STRASSE")->key, normalize_nickname("stra\xC3\x9F" "e")->key);
}

// Digits alone are accepted, with no sign, space, point or exponent. Leading zeros do not count
// towards the size, so "0002147483647" equals kMaxScore and passes. The twenty-digit case is
// beyond int64_t and must be refused rather than wrap into range.
TEST(DecimalRule, Table) {
    struct Case { const char* text; int64_t max; std::optional<int64_t> value; };
    const std::vector<Case> cases = {
        {"0", 10, 0},
        {"10", 10, 10},
        {"11", 10, std::nullopt},
        {"2147483647", kMaxScore, 2147483647},
        {"2147483648", kMaxScore, std::nullopt},
        {"0002147483647", kMaxScore, 2147483647},
        {"92233720368547758070", kMaxScore, std::nullopt},
        {"", 10, std::nullopt},
        {"-1", 10, std::nullopt},
        {"+1", 10, std::nullopt},
        {" 1", 10, std::nullopt},
        {"1 ", 10, std::nullopt},
        {"1.5", 10, std::nullopt},
        {"1e1", 100, std::nullopt},
        {"x", 10, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_decimal(c.text, c.max), c.value) << c.text;
}

TEST(RankingDocument, EscapedNamesReadBackAndStayValidJson) {
    std::vector<Entry> entries(3);
    entries[0].name = "plain";
    entries[0].points = {1, 2, 3, 4, 5};
    entries[0].trophies = {6, 7, 8, 9, 10};
    entries[0].avatar = 63;
    // The backslash sequences here are literal text: a backslash followed by u0041 must come back
    // as those six characters, not as "A".
    entries[1].name = "q\"b\\s/ \\u0041 \\n";
    entries[2].name = "\xC3\xA9\xE8\x9C\x98\xF0\x9F\x95\xB7";
    std::string doc = write_ranking_document(entries);
    // unsigned char matters: where plain char is signed, a byte above 0x7F would be negative and
    // pass the comparison.
    for (unsigned char c : doc) ASSERT_LT(c, 0x80);

    // With exceptions turned off, a syntax error gives a discarded value that the next line can
    // test.
    auto as_is = nlohmann::json::parse(doc, nullptr, false);
    EXPECT_FALSE(as_is.is_discarded()) << "the raw body must be JSON too: " << doc;

    // The client replaces backslash escapes before it parses JSON, so the document must survive
    // both readings: parsed directly, and parsed after this extra step.
    auto read = nlohmann::json::parse(http::unescape_backslashes(doc), nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << doc;
    ASSERT_EQ(read["ranking"].size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(read["ranking"][i]["name"], entries[i].name) << i;
    const auto& first = read["ranking"][0];
    // Zones count from 0 in Entry and from 1 in the keys: points[0] is written as "p1" and
    // trophies[4] as "c5".
    for (int z = 0; z < 5; ++z) {
        EXPECT_EQ(first["p" + std::to_string(z + 1)], entries[0].points[z]);
        EXPECT_EQ(first["c" + std::to_string(z + 1)], entries[0].trophies[z]);
    }
    EXPECT_EQ(first["avatar"], 63);
    EXPECT_EQ(first.size(), 12u) << "name, ten values and the avatar";
}

// The writer itself gives an empty array for no entries. The "false" that a client downloads while
// nobody is registered is the service's answer, not the writer's.
TEST(RankingDocument, EmptyListIsAnEmptyArray) {
    EXPECT_EQ(write_ranking_document({}), "{\"ranking\":[]}");
}

}  // namespace
}  // namespace aranea::ranking_server
