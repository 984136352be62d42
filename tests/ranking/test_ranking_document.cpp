// Reading download bodies: escapes replaced first, integers as numbers or digit strings,
// reading stopping at the first entry that is not one.
#include <gtest/gtest.h>

#include <algorithm>

#include "ranking/ranking_document.h"

using namespace aranea::ranking;

namespace {

// Builds ranking entries as JSON text and checks what read_ranking_document makes of them: the
// rows read, whether the document was complete, and why not. The arguments are raw JSON, quotes
// included, so a test can put a number or a boolean where text belongs. The remaining fields have
// fixed, distinct values, which lets a test see that each lands in its own place.
std::string entry(const std::string& name_literal, const std::string& p1 = "1", const std::string& avatar = "0") {
    return "{\"name\":" + name_literal + ",\"p1\":" + p1 +
           ",\"c1\":0,\"p2\":2,\"c2\":3,\"p3\":4,\"c3\":5,\"p4\":6,\"c4\":7,\"p5\":8,\"c5\":9,\"avatar\":" + avatar + "}";
}

TEST(RankingDocument, ReadsEveryFieldWithPositionsAsIds) {
    auto doc = read_ranking_document("{\"ranking\":[" + entry("\"a\"") + "," + entry("\"b\"", "\"77\"", "\"12\"") + "]}");
    ASSERT_TRUE(doc.complete) << doc.why;
    ASSERT_EQ(doc.rows.size(), 2u);
    EXPECT_EQ(doc.rows[0].id, 0);
    EXPECT_EQ(doc.rows[1].id, 1);
    EXPECT_EQ(doc.rows[1].name, "b");
    EXPECT_EQ(doc.rows[1].points[0], 77) << "a digit string reads as its number";
    EXPECT_EQ(doc.rows[1].avatar, 12);
    // p1 to p5 fill points and c1 to c5 fill trophies, though they alternate in the text.
    EXPECT_EQ(doc.rows[0].points, (std::array<int64_t, 5>{1, 2, 4, 6, 8}));
    EXPECT_EQ(doc.rows[0].trophies, (std::array<int64_t, 5>{0, 3, 5, 7, 9}));
}

TEST(RankingDocument, EscapesAreReplacedBeforeTheJsonIsRead) {
    // \u00d1 is Ñ; \u0416 Ж; a surrogate pair; \/ a slash.
    auto doc = read_ranking_document("{\"ranking\":[" + entry("\"\\u00d1and\\u00fa \\u0416 \\ud83d\\udd77 a\\/b\"") + "]}");
    ASSERT_TRUE(doc.complete) << doc.why;
    // The surrogate pair d83d dd77 joins into the single code point U+1F577, which is these four
    // bytes in UTF-8.
    EXPECT_EQ(doc.rows[0].name, "Ñandú Ж \xF0\x9F\x95\xB7 a/b");
}

TEST(RankingDocument, StopsAtTheFirstEntryThatIsNotOne) {
    struct Case { std::string third; };
    // Each of these goes in at index 2, between good entries. The two before it are kept, and the
    // good one after it is not read.
    const std::string bad[] = {
        "42", "\"text\"", "null", "{}", entry("7"),              // name not text
        entry("\"x\"", "\"12a\""), entry("\"x\"", "1.5"), entry("\"x\"", "true"),
        "{\"name\":\"x\",\"p1\":1}",                            // missing keys
    };
    for (const std::string& b : bad) {
        SCOPED_TRACE(b);
        auto doc = read_ranking_document("{\"ranking\":[" + entry("\"a\"") + "," + entry("\"b\"") + "," + b + "," +
                                         entry("\"d\"") + "]}");
        EXPECT_FALSE(doc.complete);
        ASSERT_EQ(doc.rows.size(), 2u);
        EXPECT_EQ(doc.rows[1].name, "b");
        EXPECT_NE(doc.why.find("entry 2"), std::string::npos) << doc.why;
    }
}

// A document past the byte cap, or cut anywhere, shows the entries whole before the cut.
TEST(RankingDocument, ABodyCutShortOrPastTheCapKeepsItsFirstEntries) {
    std::string body = "{\"ranking\":[";
    std::vector<size_t> ends;   // one past each entry
    for (int i = 0; i < 40; ++i) {
        if (i) body += ",";
        body += entry("\"p" + std::to_string(i) + " {,]} \\\\\\\"q\\\\\\\"\"", std::to_string(i));   // as the service writes quotes
        ends.push_back(body.size());
    }
    body += "]}";
    auto whole = read_ranking_document(body);
    ASSERT_TRUE(whole.complete) << whole.why;
    ASSERT_EQ(whole.rows.size(), 40u);
    EXPECT_EQ(whole.rows[3].name, "p3 {,]} \"q\"");
    for (size_t cut : {ends[0] - 1, ends[0], ends[9] + 3, ends[38], body.size() - 1}) {
        const size_t whole_before = size_t(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= cut; }));
        auto cut_short = read_ranking_document(body.substr(0, cut));
        EXPECT_FALSE(cut_short.complete) << cut;
        EXPECT_EQ(cut_short.rows.size(), whole_before) << cut;
        auto capped = read_ranking_document(body, kMaxRankingRows, cut);
        EXPECT_FALSE(capped.complete) << cut;
        EXPECT_EQ(capped.rows.size(), whole_before) << cut;
        for (size_t i = 0; i < capped.rows.size(); ++i) EXPECT_EQ(capped.rows[i].points[0], int64_t(i));
    }
    // A damaged entry ends the reading there, as in a whole document.
    std::string damaged = body.substr(0, ends[4]) + ",{\"name\":5}," + body.substr(ends[5] + 1, 100);
    EXPECT_EQ(read_ranking_document(damaged).rows.size(), 5u);
}

TEST(RankingDocument, BodiesThatAreNoDocumentGiveNoRows) {
    for (const char* body : {"False", "false ", "", "<html>", "[]", "{\"ranking\":{}}", "{\"rank\":[]}", "{\"ranking\":["}) {
        auto doc = read_ranking_document(body);
        EXPECT_FALSE(doc.complete) << body;
        EXPECT_TRUE(doc.rows.empty()) << body;
    }
    auto empty = read_ranking_document("{\"ranking\":[]}");
    // An empty list is a complete document, so complete, not the row count, tells it from a failed
    // read.
    EXPECT_TRUE(empty.complete);
    EXPECT_TRUE(empty.rows.empty());
}

}  // namespace
