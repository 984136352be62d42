// The four ranking requests and /health against the real service on loopback, for both stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/http/encoding.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

using ranking_server::Entry;

// The install secret the game sends with every request; only a bound name can be renamed.
const std::string kInstall = "install-0123456789abcdef";

// Every test runs once per store kind, against a database and a service of its own, so rows and
// registration order never carry over from another test.
class RankingServiceTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db_ = std::make_unique<ScratchDb>(GetParam());
        // A store that cannot be reached here skips the test with the reason instead of failing
        // it. A skip in SetUp also keeps the test body from running.
        if (!db_->available()) GTEST_SKIP() << db_->why();
        // The log is kept because the access log test reads it back through log_lines().
        std::string failed = svc_.start(db_->address(), /*keep_log=*/true);
        ASSERT_TRUE(failed.empty()) << failed;
    }

    // The pointer refers into rows, so it is valid only while the caller keeps that vector
    // unchanged; null means the name is absent.
    const Entry* find(const std::vector<Entry>& rows, const std::string& name) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Entry& e) { return e.name == name; });
        return it == rows.end() ? nullptr : &*it;
    }

    // Declared before svc_ so that it is destroyed after it: the service stops before its database
    // is removed.
    std::unique_ptr<ScratchDb> db_;
    ServiceUnderTest svc_;
};

TEST_P(RankingServiceTest, HealthAnswersOkAsText) {
    http::Response r = svc_.get("/health");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
}

// An empty ranking is the bare word "false", not a document with an empty list. Later tests use
// the same answer to show that nothing was stored.
TEST_P(RankingServiceTest, DownloadIsFalseWhileNobodyIsRegistered) {
    EXPECT_EQ(svc_.download(), "false");
}

// "1" means registered and "2" means the name exists. "Spinner" collides with "spinner" because
// names are compared by their folded form, while the row keeps the spelling of the first
// registration.
TEST_P(RankingServiceTest, RegistrationAcceptsOnceThenReportsTheNameExists) {
    EXPECT_EQ(svc_.register_name("spinner"), "1");
    EXPECT_EQ(svc_.register_name("spinner"), "2");
    EXPECT_EQ(svc_.register_name("Spinner"), "2") << "letter case does not make another name";
    EXPECT_EQ(svc_.register_name("weaver"), "1");
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "spinner");
    EXPECT_EQ(rows[1].name, "weaver");
    // A new row starts with avatar 0 and nothing in its five zones.
    for (const Entry& e : rows) {
        EXPECT_EQ(e.avatar, 0);
        for (int z = 0; z < 5; ++z) EXPECT_EQ(e.points[z] + e.trophies[z], 0);
    }
}

TEST_P(RankingServiceTest, AnswersAreExactTextBodies) {
    http::Response reg = svc_.get("/wp-vrk/rankingreg.php?name=abc");
    ASSERT_TRUE(reg.ok) << reg.error;
    EXPECT_EQ(reg.status, 200);
    // The bodies are compared whole, so even a trailing newline would fail.
    EXPECT_EQ(reg.body, "1");   // no newline, no padding
    http::Response up = svc_.get("/wp-vrk/ranking.php?name=abc&puntos=5&avatar=1&cofres=0&campo=1");
    EXPECT_EQ(up.body, "true");
    http::Response down = svc_.get("/wp-vrk/getrankingt.php");
    EXPECT_EQ(down.status, 200);
    // The document must begin and end with its braces, with nothing before or after them.
    EXPECT_EQ(down.body.front(), '{');
    EXPECT_EQ(down.body.back(), '}');
}

TEST_P(RankingServiceTest, RenameKeepsTheValuesAndFreesTheOldName) {
    ASSERT_EQ(svc_.register_name("old one", kInstall), "1");
    ASSERT_EQ(svc_.upload("old one", 4200, 17, 3, 2, kInstall), "true");
    EXPECT_EQ(svc_.rename("old one", "new one", kInstall), "1");
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "new one");
    EXPECT_EQ(rows[0].points[1], 4200);
    EXPECT_EQ(rows[0].trophies[1], 3);
    EXPECT_EQ(rows[0].avatar, 17);
    EXPECT_EQ(svc_.register_name("old one"), "1");
}

TEST_P(RankingServiceTest, RenameCodes) {
    ASSERT_EQ(svc_.register_name("alpha", kInstall), "1");
    ASSERT_EQ(svc_.register_name("beta"), "1");
    EXPECT_EQ(svc_.rename("alpha", "beta", kInstall), "2") << "new name taken";
    EXPECT_EQ(svc_.rename("alpha", "alpha", kInstall), "2") << "new name taken by itself";
    EXPECT_EQ(svc_.rename("ghost", "gamma", kInstall), "3") << "old name unknown";
    EXPECT_EQ(svc_.rename("ghost", "beta", kInstall), "3") << "old name unknown, new one taken";
    EXPECT_EQ(svc_.rename("beta", "gamma", kInstall), "3") << "bound to nobody: nobody renames it";
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "alpha");
    EXPECT_EQ(rows[1].name, "beta");
}

TEST_P(RankingServiceTest, UploadStoresOneZoneAndTheAvatarButNoUnknownName) {
    ASSERT_EQ(svc_.register_name("first"), "1");
    // The uploads for "first" go to zones 1, 5 and 1 again, which are indexes 0, 4 and 0. Zone 1
    // goes from 5000 to 5100 and zone 5 holds 7000.
    EXPECT_EQ(svc_.upload("first", 5000, 12, 2, 1), "true");
    EXPECT_EQ(svc_.upload("first", 7000, 13, 4, 5), "true");
    // An upload never creates a row. The same upload is accepted as soon as the name is
    // registered.
    EXPECT_EQ(svc_.upload("stranger", 300, 63, 1, 3), "false") << "a name nobody registered is refused";
    ASSERT_EQ(svc_.register_name("stranger"), "1");
    EXPECT_EQ(svc_.upload("stranger", 300, 63, 1, 3), "true");
    EXPECT_EQ(svc_.upload("first", 5100, 13, 3, 1), "true") << "a better score replaces the zone's";

    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "first");
    EXPECT_EQ(rows[1].name, "stranger");
    const Entry& f = rows[0];
    EXPECT_EQ(f.points[0], 5100);
    EXPECT_EQ(f.trophies[0], 3);
    EXPECT_EQ(f.points[4], 7000);
    EXPECT_EQ(f.trophies[4], 4);
    // Indexes 1 to 3 are zones 2 to 4, which received no upload and must not pick up values from
    // their neighbours.
    for (int z : {1, 2, 3}) EXPECT_EQ(f.points[z] + f.trophies[z], 0) << "zone " << z + 1;
    // The avatar belongs to the player, not to a zone: 12 from the first upload was replaced by 13
    // from the later ones.
    EXPECT_EQ(f.avatar, 13);
    EXPECT_EQ(rows[1].points[2], 300);
    EXPECT_EQ(rows[1].trophies[2], 1);
    EXPECT_EQ(rows[1].avatar, 63);
}

TEST_P(RankingServiceTest, DownloadIsJsonWithEveryKeyInRegistrationOrder) {
    // These names are neither in alphabetical order nor ordered by score: "alpha" gets the highest
    // possible score below and still stays second.
    const std::vector<std::string> names = {"zeta", "alpha", "mu"};
    for (const auto& n : names) ASSERT_EQ(svc_.register_name(n), "1");
    ASSERT_EQ(svc_.upload("alpha", 2147483647, 5, 2147483647, 4), "true");
    http::Response r = svc_.get("/wp-vrk/getrankingt.php");
    ASSERT_TRUE(r.ok) << r.error;
    auto rows = read_document(r.body);
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rows[i].name, names[i]);
    // 2147483647 is the largest value accepted for points and trophies, so it must pass through
    // the store and the document without loss.
    EXPECT_EQ(rows[1].points[3], 2147483647);
    EXPECT_EQ(rows[1].trophies[3], 2147483647);
}

TEST_P(RankingServiceTest, ReservedCharactersArriveWholeThroughTheClientEncoding) {
    const std::vector<std::string> names = {
        "tom&jerry", "a=b", "#1 player", "100%", "c++", "  two  spaces ", "x&name=y", "&puntos=9",
        "?q", "a/b", "semi;colon", "~tilde.dot_under-score",
    };
    for (const auto& n : names) EXPECT_EQ(svc_.register_name(n, kInstall), "1") << n;
    ASSERT_EQ(svc_.upload("x&name=y", 77, 4, 1, 2, kInstall), "true");
    ASSERT_EQ(svc_.rename("&puntos=9", "&puntos=10&campo=3", kInstall), "1");
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string expected = names[i] == "&puntos=9" ? "&puntos=10&campo=3" : names[i];
        if (names[i] == "  two  spaces ") expected = "two  spaces";   // trimmed, inner spaces kept
        EXPECT_EQ(rows[i].name, expected);
    }
    const Entry* injected = find(rows, "x&name=y");
    ASSERT_NE(injected, nullptr);
    EXPECT_EQ(injected->points[1], 77);
    EXPECT_EQ(find(rows, "x"), nullptr) << "the name must not split at its own '&'";
}

TEST_P(RankingServiceTest, NonAsciiNamesTravelEscapedAndReadBackIntact) {
    const std::vector<std::string> names = {
        "J\xC3\xBCrgen",                          // Jürgen
        "\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9",   // Cyrillic
        "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7",                   // Greek
        "\xE8\x9C\x98\xE8\x9B\x9B",               // CJK
        "\xF0\x9F\x95\xB7 spider",                // a character past U+FFFF
        "quote\"in",                              // JSON's own escape characters
        "back\\slash",
        "\\u0041 literally",
        "slash/\\/",
    };
    for (const auto& n : names) ASSERT_EQ(svc_.register_name(n), "1") << n;
    http::Response r = svc_.get("/wp-vrk/getrankingt.php");
    ASSERT_TRUE(r.ok) << r.error;
    // The unsigned type keeps bytes above 0x7F from turning negative and passing the check.
    for (unsigned char c : r.body) ASSERT_LT(c, 0x80) << "the download must be pure ASCII";
    // The hex digits are expected in upper case, as in 00FC for the u with diaeresis.
    EXPECT_NE(r.body.find("J\\u00FCrgen"), std::string::npos);
    // The spider is U+1F577. Subtracting 0x10000 leaves 0xF577, whose upper ten bits give D83D and
    // lower ten bits DD77.
    EXPECT_NE(r.body.find("\\uD83D\\uDD77"), std::string::npos) << "surrogate pair expected";
    auto rows = read_document(r.body);
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rows[i].name, names[i]);
}

// Every refusal leaves the store as it was; a valid twin of each case is accepted.
TEST_P(RankingServiceTest, HostileNamesAreRefused) {
    // encoded is already percent-encoded and goes into the URL as it stands, because several of
    // these byte sequences are not valid text.
    struct Case { const char* what; std::string encoded; };
    const std::string thirty_two(32, 'n');
    const std::vector<Case> cases = {
        {"empty", ""},
        {"33 code points", std::string(33, 'n')},
        {"33 two-byte code points", [] { std::string s; for (int i = 0; i < 33; ++i) s += "%C3%A9"; return s; }()},
        {"lone continuation byte", "a%80b"},
        {"truncated sequence", "a%C3"},
        {"overlong slash", "%C0%AF"},
        {"UTF-16 surrogate", "%ED%A0%80"},
        {"past U+10FFFF", "%F4%90%80%80"},
        {"byte FF", "%FF"},
        {"NUL", "a%00b"},
        {"newline", "a%0Ab"},
        {"tab", "a%09b"},
        {"DEL", "a%7F"},
        {"C1 control", "a%C2%85"},
    };
    // The same bad name is refused in each request's own terms: "3" from registration and "false"
    // from the upload. The other upload values are valid, so they cannot be the cause.
    for (const Case& c : cases) {
        EXPECT_EQ(svc_.body("/wp-vrk/rankingreg.php?name=" + c.encoded), "3") << c.what;
        EXPECT_EQ(svc_.body("/wp-vrk/ranking.php?name=" + c.encoded + "&puntos=1&avatar=1&cofres=1&campo=1"),
                  "false") << c.what;
    }
    // Checked before the valid names below are registered, while any row at all would show up as a
    // document.
    EXPECT_EQ(svc_.download(), "false") << "nothing may have been stored";

    EXPECT_EQ(svc_.register_name(thirty_two), "1") << "32 code points are allowed";
    std::string thirty_two_wide;
    // Four bytes per code point make 128 bytes, which must still fit, because the limit counts
    // code points.
    for (int i = 0; i < 32; ++i) thirty_two_wide += "\xF0\x9F\x95\xB7";
    EXPECT_EQ(svc_.register_name(thirty_two_wide), "1") << "32 four-byte code points are allowed";
    // The bad name is tried on both sides of a rename. In the second request the old name exists,
    // so the "3" can come only from the new name.
    for (const Case& c : cases) {
        EXPECT_EQ(svc_.body("/wp-vrk/rankingmod.php?name=" + c.encoded + "&namenew=fine"), "3") << c.what;
        EXPECT_EQ(svc_.body("/wp-vrk/rankingmod.php?name=" + thirty_two + "&namenew=" + c.encoded), "3")
            << c.what;
    }
    // Both rows still carry their first names, so no refused rename took effect.
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, thirty_two);
    EXPECT_EQ(rows[1].name, thirty_two_wide);
}

TEST_P(RankingServiceTest, MissingOrRepeatedParametersAreRefused) {
    ASSERT_EQ(svc_.register_name("someone"), "1");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/wp-vrk/rankingreg.php", "3"},
        {"/wp-vrk/rankingreg.php?nombre=x", "3"},
        {"/wp-vrk/rankingreg.php?name=a&name=b", "3"},
        {"/wp-vrk/rankingreg.php?nam=a&names=b&Name=c&name%00=d", "3"},   // only the key itself counts
        {"/wp-vrk/rankingmod.php?name=someone", "3"},
        {"/wp-vrk/rankingmod.php?namenew=other", "3"},
        {"/wp-vrk/rankingmod.php?name=someone&namenew=a&namenew=b", "3"},
        {"/wp-vrk/ranking.php?name=someone&puntos=1&avatar=1&cofres=1", "false"},
        {"/wp-vrk/ranking.php?name=someone&puntos=1&avatar=1&campo=1", "false"},
        {"/wp-vrk/ranking.php?name=someone&avatar=1&cofres=1&campo=1", "false"},
        {"/wp-vrk/ranking.php?puntos=1&avatar=1&cofres=1&campo=1", "false"},
        {"/wp-vrk/ranking.php?name=someone&puntos=1&avatar=1&cofres=1&campo=1&campo=2", "false"},
        {"/wp-vrk/ranking.php?name=someone&puntos=1&puntos=9&avatar=1&cofres=1&campo=1", "false"},
    };
    for (const auto& [path, code] : cases) EXPECT_EQ(svc_.body(path), code) << path;
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "someone");
    for (int z = 0; z < 5; ++z) EXPECT_EQ(rows[0].points[z], 0);
}

TEST_P(RankingServiceTest, UploadNumbersOutsideTheirRangesAreRefused) {
    // One row changes one field of an otherwise valid upload; field is the parameter's name and
    // value its encoded text.
    struct Case { const char* field; const char* value; bool accepted; };
    // Values are sent as written: %2B1 decodes to "+1" and %201 to " 1", and both are refused.
    // Leading zeros are fine, so 007 counts as 7. The ranges are 0 to 2147483647 for puntos and
    // cofres, 0 to 63 for avatar and 1 to 5 for campo.
    const std::vector<Case> cases = {
        {"puntos", "0", true},          {"puntos", "2147483647", true},  {"puntos", "007", true},
        {"puntos", "2147483648", false}, {"puntos", "-1", false},        {"puntos", "%2B1", false},
        {"puntos", "", false},          {"puntos", "1e3", false},        {"puntos", "1.0", false},
        {"puntos", "%201", false},      {"puntos", "0x10", false},       {"puntos", "99999999999999999999999", false},
        {"puntos", "%EF%BC%91", false},  // a full-width digit one
        {"cofres", "2147483647", true}, {"cofres", "2147483648", false}, {"cofres", "-0", false},
        {"avatar", "0", true},          {"avatar", "63", true},          {"avatar", "64", false},
        {"avatar", "-1", false},
        {"campo", "1", true},           {"campo", "5", true},            {"campo", "0", false},
        {"campo", "6", false},          {"campo", "", false},
    };
    ASSERT_EQ(svc_.register_name("numbers"), "1");
    for (const Case& c : cases) {
        std::string q = "name=numbers";
        // The fields not under test get 3, or 2 for campo. For avatar 64 the query is
        // name=numbers&puntos=3&avatar=64&cofres=3&campo=2.
        for (const char* f : {"puntos", "avatar", "cofres", "campo"}) {
            q += std::string("&") + f + "=";
            q += (std::string(f) == c.field) ? c.value : (std::string(f) == "campo" ? "2" : "3");
        }
        EXPECT_EQ(svc_.body("/wp-vrk/ranking.php?" + q), c.accepted ? "true" : "false")
            << c.field << "=" << c.value;
    }
    // Only accepted uploads may have touched the row: zone 2 holds the best accepted values.
    auto rows = read_document(svc_.download());
    ASSERT_EQ(rows.size(), 1u);
    // Later accepted uploads sent 3 points to the same zone and did not lower this value, because
    // the best one is kept.
    EXPECT_EQ(rows[0].points[1], 2147483647);
    EXPECT_EQ(rows[0].trophies[1], 2147483647);
    EXPECT_EQ(rows[0].points[4], 3) << "zone 5 got the accepted campo=5 upload";
    EXPECT_EQ(rows[0].points[0], 3) << "zone 1 got the accepted campo=1 upload";
    // The avatar follows the latest accepted upload. The 63 stored earlier was replaced by the 3
    // that went along with the campo cases.
    EXPECT_EQ(rows[0].avatar, 3);
}

TEST_P(RankingServiceTest, AccessLogHasMethodPathAndStatusButNoQuery) {
    // The '&' and the word "secret" are there to be searched for: neither the name nor its encoded
    // query may reach the log.
    ASSERT_EQ(svc_.register_name("secret&name"), "1");
    ASSERT_EQ(svc_.upload("secret&name", 1, 2, 3, 4), "true");
    ASSERT_EQ(svc_.body("/health"), "ok");
    // An unknown path is logged too, with its 404, so its query must be dropped as well.
    http::Response missing = svc_.get("/wp-vrk/nothing.php?name=secret");
    EXPECT_EQ(missing.status, 404);
    std::vector<std::string> lines;
    // A line is written just after its answer went out.
    for (int i = 0; i < 200 && lines.size() < 4; ++i) {
        lines = svc_.log_lines();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(lines.size(), 4u);
    // Worker threads write their lines after answering, so two close requests may log in
    // either order; what each line holds is the point.
    std::vector<std::string> got(lines.begin(), lines.begin() + 4);
    std::sort(got.begin(), got.end());
    // Listed in sorted order to match got: "ranking.php" comes before "rankingreg.php" because '.'
    // sorts before 'r'.
    std::vector<std::string> want = {"GET /health 200", "GET /wp-vrk/nothing.php 404",
                                     "GET /wp-vrk/ranking.php 200", "GET /wp-vrk/rankingreg.php 200"};
    EXPECT_EQ(got, want);
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("secret"), std::string::npos) << l;
        EXPECT_EQ(l.find('?'), std::string::npos) << l;
    }
}

TEST_P(RankingServiceTest, TheStoreOutlivesTheService) {
    ASSERT_EQ(svc_.register_name("persistent"), "1");
    ASSERT_EQ(svc_.upload("persistent", 900, 8, 1, 3), "true");
    // The first service must let go of the store before a second one opens the same address. Its
    // destructor calls stop() again later, so a repeated stop has to be harmless.
    svc_.service->stop();
    EXPECT_FALSE(svc_.service->running());

    // A local object, so it stops at the end of the test body, before the fixture's database goes
    // away.
    ServiceUnderTest again;
    std::string failed = again.start(db_->address());
    ASSERT_TRUE(failed.empty()) << failed;
    auto rows = read_document(again.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "persistent");
    EXPECT_EQ(rows[0].points[2], 900);
    // The name's key persisted too, not just the visible row, so the name still counts as taken.
    EXPECT_EQ(again.register_name("persistent"), "2");
}

// Runs every test of the fixture for both stores; store_name supplies the suffix that tells the
// two apart in the results.
INSTANTIATE_TEST_SUITE_P(Stores, RankingServiceTest,
                         ::testing::Values(StoreKind::sqlite, StoreKind::postgres), store_name);

}  // namespace
}  // namespace aranea::test

#include "server/ranking/ranking_service.h"
#include "server/ranking/ranking_store.h"

// No request is sent between start and stop, so stop() has to cope with a service that has barely
// begun to run.
TEST(RankingServiceLifecycle, AStopRightAfterTheStartReturns) {
    // The game starts and stops its embedded service around runs of any length, even none.
    const std::string db = ::testing::TempDir() + "/lifecycle-" + std::to_string(::getpid()) + ".s3db";
    for (int i = 0; i < 20; ++i) {
        // Each round opens the same file again. The service takes ownership of the store and is
        // destroyed at the end of the round, so the next open finds no earlier user of this test.
        auto store = aranea::ranking_server::open_store(db);
        ASSERT_TRUE(store) << store.why();
        aranea::ranking_server::ServiceOptions o;
        o.access_log = false;
        aranea::ranking_server::RankingService service(std::move(store.value()), o);
        // Port 0 lets the system pick a free port, so quick restarts do not have to wait for the
        // previous one.
        auto port = service.start("127.0.0.1", 0);
        ASSERT_TRUE(port) << port.why();
        service.stop();
        EXPECT_FALSE(service.running());
    }
    std::remove(db.c_str());
}
