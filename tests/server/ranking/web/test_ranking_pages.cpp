// The public ranking pages over plain HTTP against the real service on loopback: escaping,
// security headers, order, pages, search, permalinks, caching and the sprite sheets.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <functional>
#include <regex>

#include "platform/db/database.h"
#include "ranking/ranking_cache.h"
#include "server/ranking/input_rules.h"
#include "server/ranking/web/html_text.h"
#include "server/ranking/web/page_client.h"
#include "server/ranking/web/ranking_board.h"
#include "server/ranking/web/search_cache.h"
#include "server/ranking/web/web_site.h"

namespace aranea::test {
namespace {

using ranking_server::Entry;

// Both stores: the pages follow a shared PostgreSQL database's changes as they follow a file's.
class RankingPagesTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db_ = std::make_unique<ScratchDb>(GetParam());
        if (!db_->available()) GTEST_SKIP() << db_->why();
        std::string failed = svc_.start(db_->address(), /*keep_log=*/true);
        ASSERT_TRUE(failed.empty()) << failed;
    }
    // Names of the rows of a page's table, in order.
    static std::vector<std::string> row_names(const std::string& html) {
        std::vector<std::string> out;
        std::string table = html.substr(std::min(html.size(), html.find("<tbody>")));
        static const std::regex cell(R"re(<td class="name"><a dir="auto" href="[^"]*">([^<]*)</a>)re");
        for (std::sregex_iterator it(table.begin(), table.end(), cell), end; it != end; ++it)
            out.push_back((*it)[1]);
        return out;
    }
    std::unique_ptr<ScratchDb> db_;
    ServiceUnderTest svc_;
};

TEST_P(RankingPagesTest, HostileNamesShowAsTheirCharactersEverywhere) {
    const std::vector<std::string> names = {"<img src=x onerror=alert(1)>", "\"><script>alert(1)</script>",
                                            "a&b<i>", "O'Neil\" onmouseover=x"};
    std::vector<Entry> seeded;
    for (size_t i = 0; i < names.size(); ++i) seeded.push_back(player(names[i], 100 - int64_t(i)));
    seed(svc_, seeded);
    for (const std::string& path : {std::string("/"), std::string("/zone/1?q=%3Cscript%3Ealert(1)"),
                                    std::string("/player/") + ranking_server::web::url_component(names[0]),
                                    std::string("/player/%3Cb%3Enobody%3C%2Fb%3E")}) {
        PageAnswer a = fetch(svc_, path);
        SCOPED_TRACE(path);
        EXPECT_EQ(count_of(a.body, "<img"), 0u);
        EXPECT_EQ(count_of(a.body, "<script"), 0u);
        EXPECT_EQ(count_of(a.body, "<b>"), 0u);
        EXPECT_EQ(count_of(a.body, "<i>"), 0u);
        EXPECT_EQ(count_of(a.body, "\" onmouseover"), 0u) << "a quote would have closed the attribute";
    }
    std::string board = fetch(svc_, "/").body;
    EXPECT_EQ(row_names(board).size(), names.size());
    for (const std::string& n : names)
        EXPECT_NE(board.find(ranking_server::web::html_text(n)), std::string::npos) << n;
    EXPECT_NE(fetch(svc_, "/player/%3Cb%3Enobody%3C%2Fb%3E").body.find("&lt;b&gt;nobody&lt;/b&gt;"), std::string::npos);
    // A search is typed by anyone: bytes that are no UTF-8 come back as replacement characters.
    PageAnswer broken = fetch(svc_, "/zone/1?q=%FF%C3%3Cb%3E%ED%A0%80");
    EXPECT_TRUE(ranking_server::utf8_code_points(broken.body).has_value()) << "the page is valid UTF-8";
    EXPECT_NE(broken.body.find("value=\"\xEF\xBF\xBD\xEF\xBF\xBD&lt;b&gt;"), std::string::npos);
    EXPECT_EQ(count_of(broken.body, "<b>"), 0u);
}

TEST_P(RankingPagesTest, EveryAnswerForbidsScriptAndOtherOriginsAndSniffing) {
    seed(svc_, {player("spinner", 10), player("weaver", 5)});
    struct Case { const char* path; int status; };
    const Case cases[] = {{"/", 200},           {"/zone/3", 200},          {"/trophies", 200},
                          {"/player/spinner", 200}, {"/player/nobody", 404}, {"/zone/9", 404},
                          {"/zone/1?page=7", 404}, {"/?q=spin", 303},       {"/?q=nobody", 200},
                          {"/web/style.css", 200}, {"/web/avatars.jpg", 200}, {"/web/flags.jpg", 200},
                          {"/web/medals.png", 200}, {"/web/sky.jpg", 200},   {"/web/nothing.js", 404}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PageAnswer a = fetch(svc_, c.path);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.header("content-security-policy"), ranking_server::web::kContentSecurityPolicy);
        EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
        if (a.status == 303 || a.header("content-type").rfind("text/html", 0) != 0) continue;
        EXPECT_EQ(count_of(a.body, "<script"), 0u);
        EXPECT_EQ(count_of(a.body, " style="), 0u) << "inline style would need 'unsafe-inline'";
        EXPECT_EQ(count_of(a.body, "<style"), 0u);
        EXPECT_EQ(count_of(a.body, "http://") + count_of(a.body, "https://") + count_of(a.body, "//cdn"), 0u);
        EXPECT_NE(a.body.find("<link rel=\"stylesheet\" href=\"/web/style.css?v="), std::string::npos);
    }
    const std::string csp = ranking_server::web::kContentSecurityPolicy;
    EXPECT_EQ(csp.find("unsafe"), std::string::npos);
    EXPECT_EQ(csp.find("script-src"), std::string::npos) << "default-src 'none' already forbids script";
    EXPECT_EQ(csp.find('*'), std::string::npos);
}

TEST_P(RankingPagesTest, FiftyRowsAPageInTheRankingsOrderWithPodiumOnTheFirst) {
    std::vector<Entry> seeded;
    for (int i = 0; i < 120; ++i) seeded.push_back(player("p" + std::to_string(1000 + i), 5000 - 10 * i, i % 13));
    seed(svc_, seeded);
    struct Case { const char* path; size_t rows; const char* first; const char* last; bool podium; };
    const Case cases[] = {{"/", 50, "p1000", "p1049", true},
                          {"/zone/1", 50, "p1000", "p1049", true},
                          {"/zone/1?page=2", 50, "p1050", "p1099", false},
                          {"/zone/1?page=3", 20, "p1100", "p1119", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PageAnswer a = fetch(svc_, c.path);
        ASSERT_EQ(a.status, 200);
        auto rows = row_names(a.body);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows.back(), c.last);
        EXPECT_EQ(a.body.find("class=\"podium\"") != std::string::npos, c.podium);
        EXPECT_NE(a.body.find("<nav class=\"pages\""), std::string::npos);
    }
    for (const char* bad : {"/zone/1?page=4", "/zone/1?page=0", "/zone/1?page=abc", "/zone/1?page=-1",
                            "/zone/1?page=1&page=2", "/zone/0", "/zone/6", "/zone/12", "/zones"})
        EXPECT_EQ(fetch(svc_, bad).status, 404) << bad;
    // Nobody scored in zone 2: the menu lists nobody there, and so does the page.
    std::string zone2 = fetch(svc_, "/zone/2").body;
    EXPECT_TRUE(row_names(zone2).empty());
    EXPECT_NE(zone2.find("No score to show"), std::string::npos);
    const std::string search2 = fetch(svc_, "/zone/2?q=p1000").body;
    EXPECT_NE(search2.find("No score to show"), std::string::npos);
    EXPECT_EQ(search2.find("No player named"), std::string::npos) << "he is there, with no score";
}

TEST_P(RankingPagesTest, ZoneOrderIsTheMenusCacheQueryOrder) {
    // Ties on points broken by trophies, full ties by registration order; the game's own cache
    // table and zone query are the reference.
    std::vector<Entry> seeded = {player("tie-late", 300, 1), player("top", 900, 0), player("tie-more", 300, 4),
                                 player("zero", 0, 9),       player("tie-early", 300, 1), player("mid", 500, 2)};
    seeded[3].points[2] = 7;
    seeded[0].points[2] = 7;
    seeded[0].trophies[2] = 2;
    seed(svc_, seeded);
    auto db = db::Database::open(":memory:");
    ASSERT_TRUE(db) << db.why();
    ASSERT_TRUE(ranking::RankingCache::recreate_table(db.value()).is_ok());
    std::vector<ranking::RankingRow> rows;
    auto stored = svc_.service->store().entries();
    ASSERT_TRUE(stored);
    for (size_t i = 0; i < stored->size(); ++i) {
        const Entry& e = (*stored)[i];
        rows.push_back({int64_t(i), e.name, e.points, e.trophies, e.avatar});
    }
    std::string why;
    ASSERT_EQ(ranking::RankingCache::insert_rows(db.value(), rows, why), rows.size()) << why;
    for (int zone : {1, 3}) {
        std::vector<std::string> menu;
        ASSERT_TRUE(ranking::RankingCache::query_zone(db.value(), zone - 1, [&](const ranking::RankingRow& r) {
                        menu.push_back(r.name);
                        return true;
                    }).is_ok());
        EXPECT_EQ(row_names(fetch(svc_, "/zone/" + std::to_string(zone)).body), menu) << "zone " << zone;
    }
    // The trophy count: all zones' trophies, then all points.
    EXPECT_EQ(row_names(fetch(svc_, "/trophies").body),
              (std::vector<std::string>{"zero", "tie-more", "tie-late", "mid", "tie-early", "top"}));
    for (int64_t t = 0; t < 20; ++t)
        EXPECT_EQ(ranking_server::web::medal_for_trophies(t), ranking::medal_for_trophies(t)) << t;
}

TEST_P(RankingPagesTest, SearchLeadsToThePlayersPageAndMarksHisRow) {
    std::vector<Entry> seeded;
    for (int i = 0; i < 140; ++i) seeded.push_back(player("filler " + std::to_string(i), 10000 - 10 * i));
    seeded[117].name = "Zoë Weaver";
    seed(svc_, seeded);
    struct Case { std::string q; std::string location; };
    const std::string to_zoe = "/zone/1?page=3&mark=Zo%C3%AB%20Weaver#me";
    const Case cases[] = {{"Zo%C3%AB%20Weaver", to_zoe},
                          {"Zo%C3%AB+Weaver", to_zoe},     // as the page's form sends a space
                          {"zo%C3%AB%20weaver", to_zoe},   // letter case folded
                          {"ZO%C3%8B", to_zoe},            // the start of a name
                          {"filler%205", "/zone/1?page=1&mark=filler%205#me"},
                          {"", "/zone/1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        PageAnswer a = fetch(svc_, "/zone/1?q=" + c.q);
        EXPECT_EQ(a.status, 303);
        EXPECT_EQ(a.header("location"), c.location);
    }
    PageAnswer page = fetch(svc_, "/zone/1?page=3&mark=Zo%C3%AB%20Weaver");
    ASSERT_EQ(page.status, 200);
    static const std::regex marked(R"re(<tr id="me" class="me" aria-current="true"><td class="rank">(\d+)</td>.*?>([^<]*)</a></td>)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.body, m, marked));
    EXPECT_EQ(m[1], "118");
    EXPECT_EQ(m[2], "Zoë Weaver");
    EXPECT_EQ(count_of(page.body, "id=\"me\""), 1u);
    EXPECT_NE(page.body.find("<span aria-current=\"page\">3</span>"), std::string::npos);
    // A plain page marks nobody; an unknown name is said so, as text.
    EXPECT_EQ(count_of(fetch(svc_, "/zone/1?page=3").body, "class=\"me\""), 0u);
    PageAnswer none = fetch(svc_, "/zone/1?q=nob%26ody");
    EXPECT_EQ(none.status, 200);
    EXPECT_NE(none.body.find("No player named \u201Cnob&amp;ody\u201D"), std::string::npos);
}

TEST_P(RankingPagesTest, PermalinkShowsThePlayerInEveryZone) {
    Entry e = player("Ana García", 0, 0, 12);
    e.points = {0, 420, 0, 77, 5};
    e.trophies = {0, 6, 1, 0, 11};
    seed(svc_, {player("other", 10, 0), e, player("third", 0, 0)});
    PageAnswer a = fetch(svc_, "/player/Ana%20Garc%C3%ADa");
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("<h1 dir=\"auto\">Ana García</h1>"), std::string::npos);
    EXPECT_NE(a.body.find("class=\"av a12\""), std::string::npos);
    static const std::regex row(
        R"re(<tr><td class="name"><a href="([^"]*)">([^<]*)</a></td><td class="rank">([^<]*)</td><td class="pts">(\d+)</td><td class="pts">(\d+)</td><td><span class="medal m(\d))re");
    std::vector<std::vector<std::string>> got;
    for (std::sregex_iterator it(a.body.begin(), a.body.end(), row), end; it != end; ++it)
        got.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4], (*it)[5], (*it)[6]});
    const std::vector<std::vector<std::string>> want = {
        {"/zone/1?q=Ana%20Garc%C3%ADa", "Zone 1", "2", "0", "0", "0"},
        {"/zone/2?q=Ana%20Garc%C3%ADa", "Zone 2", "1", "420", "6", "2"},
        {"/zone/3?q=Ana%20Garc%C3%ADa", "Zone 3", "&ndash;", "0", "1", "0"},
        {"/zone/4?q=Ana%20Garc%C3%ADa", "Zone 4", "1", "77", "0", "0"},
        {"/zone/5?q=Ana%20Garc%C3%ADa", "Zone 5", "1", "5", "11", "3"},
        {"/trophies?q=Ana%20Garc%C3%ADa", "Trophies", "1", "502", "18", "3"}};
    EXPECT_EQ(got, want);
    // Rows link to the permalink; letter case reaches the same player.
    EXPECT_NE(fetch(svc_, "/zone/2").body.find("href=\"/player/Ana%20Garc%C3%ADa\""), std::string::npos);
    EXPECT_EQ(fetch(svc_, "/player/ANA%20GARC%C3%8DA").status, 200);
    EXPECT_EQ(fetch(svc_, "/player/").status, 404);
    // Names stay out of the access log, as they do for the download's queries.
    const std::vector<std::string> log = svc_.log_lines();
    for (const std::string& line : log) EXPECT_EQ(line.find("Ana"), std::string::npos) << line;
    EXPECT_NE(std::find(log.begin(), log.end(), "GET /player/- 200"), log.end());
}

TEST_P(RankingPagesTest, PagesAreTaggedGzippedAndAnsweredNotModifiedUntilTheRankingChanges) {
    seed(svc_, {player("spinner", 10), player("weaver", 5)});
    for (const char* path : {"/", "/zone/1?page=1", "/trophies", "/player/spinner", "/web/style.css", "/web/avatars.jpg"}) {
        SCOPED_TRACE(path);
        PageAnswer plain = fetch(svc_, path);
        ASSERT_EQ(plain.status, 200);
        const std::string tag = plain.header("etag");
        ASSERT_FALSE(tag.empty());
        EXPECT_EQ(plain.header("content-encoding"), "");
        PageAnswer again = fetch(svc_, path, {"If-None-Match: " + tag});
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.empty());
        EXPECT_EQ(again.header("etag"), tag);
        EXPECT_EQ(fetch(svc_, path, {"If-None-Match: \"other\""}).status, 200);
        PageAnswer zipped = fetch(svc_, path, {"Accept-Encoding: gzip"});
        EXPECT_EQ(zipped.header("etag"), tag);
        if (zipped.header("content-type").rfind("image/", 0) == 0) continue;   // pictures are not zipped again
        EXPECT_EQ(zipped.header("content-encoding"), "gzip");
        EXPECT_LT(zipped.body.size(), plain.body.size());
        EXPECT_EQ(gunzip(zipped.body), plain.body);
    }
    const std::string before = fetch(svc_, "/").header("etag");
    const std::string first_page = fetch(svc_, "/").body;
    ASSERT_EQ(svc_.upload("weaver", 50, 3, 0, 1), "true");
    PageAnswer after = fetch(svc_, "/", {"If-None-Match: " + before});
    EXPECT_EQ(after.status, 200) << "a changed ranking is a new page";
    EXPECT_NE(after.header("etag"), before);
    EXPECT_LT(after.body.find(">weaver<"), after.body.find(">spinner<"));
    EXPECT_LT(first_page.find(">spinner<"), first_page.find(">weaver<"));
}

// Searches are kept, but only for the content they were made from: a search asked before and
// after a change (here through the store, as another instance would write) answers the new ranking.
TEST_P(RankingPagesTest, KeptSearchesFollowTheRankingsChanges) {
    seed(svc_, {player("spinner", 10), player("weaver", 5)});
    struct Case { std::string path; int before; std::string before_has; int after; std::string after_has; };
    const Case cases[] = {
        {"/zone/1?q=newcomer", 200, "No player named", 303, "mark=newcomer"},
        {"/zone/1?q=weav", 303, "page=1&mark=weaver", 303, "page=1&mark=weaver"},
        {"/player/newcomer", 404, "Nobody named", 200, ">newcomer<"},
        {"/player/weaver", 200, ">5<", 200, ">60<"},
        {"/zone/1?page=1&mark=weaver", 200, ">5<", 200, ">60<"},
    };
    auto seen = [](const PageAnswer& a) { return a.status == 303 ? a.header("location") : a.body; };
    for (int round = 0; round < 2; ++round)   // the second answers come from what was kept
        for (const Case& c : cases) {
            PageAnswer a = fetch(svc_, c.path);
            EXPECT_EQ(a.status, c.before) << c.path;
            EXPECT_NE(seen(a).find(c.before_has), std::string::npos) << c.path;
        }
    auto& store = svc_.service->store();
    ASSERT_EQ(store.register_name("newcomer"), ranking_server::NameOutcome::accepted);
    ASSERT_TRUE(store.upload({"newcomer", 1, 7, 0, 1}));
    ASSERT_TRUE(store.upload({"weaver", 1, 60, 0, 1}));
    for (const Case& c : cases) {
        PageAnswer a = fetch(svc_, c.path, {"Accept-Encoding: gzip"});
        EXPECT_EQ(a.status, c.after) << c.path;
        if (a.header("content-encoding") == "gzip") a.body = gunzip(a.body);
        EXPECT_NE(seen(a).find(c.after_has), std::string::npos) << c.path;
    }
}

TEST(SearchCache, KeepsTheRecentlyUsedWithinItsCountAndBytes) {
    using ranking_server::web::CachedAnswer;
    using ranking_server::web::SearchCache;
    auto answer = [](size_t bytes) {
        CachedAnswer a;
        a.plain = std::make_shared<const std::string>(bytes, 'x');
        return a;
    };
    SearchCache by_count(3, 1 << 20);
    for (const char* k : {"a", "b", "c"}) by_count.put(k, answer(10));
    ASSERT_TRUE(by_count.find("a"));   // a is now the most recent: b goes first
    by_count.put("d", answer(10));
    EXPECT_EQ(by_count.size(), 3u);
    EXPECT_FALSE(by_count.find("b"));
    for (const char* k : {"a", "c", "d"}) EXPECT_TRUE(by_count.find(k)) << k;

    SearchCache by_bytes(100, 1000);
    for (int i = 0; i < 10; ++i) by_bytes.put("k" + std::to_string(i), answer(299));   // 301 bytes each
    EXPECT_EQ(by_bytes.size(), 3u);
    EXPECT_LE(by_bytes.bytes(), 1000u);
    EXPECT_TRUE(by_bytes.find("k9"));
    EXPECT_FALSE(by_bytes.find("k6"));
    by_bytes.put("huge", answer(5000));   // larger than the whole bound: not kept, nothing lost
    EXPECT_FALSE(by_bytes.find("huge"));
    EXPECT_EQ(by_bytes.size(), 3u);
    by_bytes.put("k9", answer(10));   // replaced, its bytes counted once
    EXPECT_EQ(by_bytes.bytes(), 301u * 2 + 12u);
}

TEST_P(RankingPagesTest, ServicesSharingADatabaseServeOnePageUnderOneTag) {
    seed(svc_, {player("spinner", 10), player("weaver", 5)});
    ServiceUnderTest other;
    ASSERT_TRUE(other.start(db_->address()).empty());
    auto same = [&](const char* when) {
        PageAnswer a = fetch(svc_, "/"), b = fetch(other, "/");
        EXPECT_EQ(a.header("etag"), b.header("etag")) << when;
        EXPECT_EQ(a.body, b.body) << when;
        // A tag one instance gave is current on the other, behind any balancer.
        EXPECT_EQ(fetch(other, "/", {"If-None-Match: " + a.header("etag")}).status, 304) << when;
        return a;
    };
    PageAnswer before = same("as seeded");
    ASSERT_EQ(other.upload("weaver", 50, 3, 0, 1), "true");
    PageAnswer after = same("after an upload through the other");
    EXPECT_NE(after.header("etag"), before.header("etag"));
    EXPECT_LT(after.body.find(">weaver<"), after.body.find(">spinner<"));
}

TEST_P(RankingPagesTest, SpriteSheetsHoldEveryPackagedPicture) {
    // Each cell looks, on average, like its packaged picture laid on the same backdrop (both
    // keep its shape, so the average survives the scaling and the encoding's small errors).
    namespace web = ranking_server::web;
    const std::string art = web::default_art_dir();
    auto numbered = [&](const char* pattern, int i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, pattern, i);
        return art + "/" + buf;
    };
    const char* medals[] = {"none", "bronze", "silver", "gold"};
    // Levels of 255 a cell's average may drift: JPEG's halved colour resolution moves small flags'
    // sharp stripes most.
    struct Case {
        const char* file; const char* type; web::SheetGrid grid; double drift;
        std::function<std::string(int)> source;
    };
    const Case cases[] = {
        {"avatars.jpg", "image/jpeg", web::kAvatarGrid, 4, [&](int i) { return numbered("avatars/avatar_%02d.png", i); }},
        {"flags.jpg", "image/jpeg", web::kFlagGrid, 10, [&](int i) { return numbered("flags/flag_%03d.png", i); }},
        {"medals.png", "image/png", web::kMedalGrid, 2,
         [&](int i) { return art + "/ui/medal_" + medals[i] + ".png"; }}};
    using Mean = std::array<double, 3>;
    auto mean = [](const unsigned char* px, int stride, int x0, int y0, int w, int h) {
        Mean m{};
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const unsigned char* q = px + (size_t(y) * size_t(stride) + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c) m[size_t(c)] += (q[c] * q[3] + web::kSheetBackdrop[c] * (255 - q[3])) / 255.0;
            }
        for (double& v : m) v /= double(w) * h;
        return m;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PageAnswer a = fetch(svc_, std::string("/web/") + c.file);
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.header("content-type"), c.type);
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(a.body.data()),
                                                  int(a.body.size()), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, c.grid.cell_w * c.grid.columns);
        EXPECT_EQ(h, c.grid.cell_h * c.grid.rows());
        for (int i = 0; i < c.grid.count; ++i) {
            int sw = 0, sh = 0;
            unsigned char* src = stbi_load(c.source(i).c_str(), &sw, &sh, &n, 4);
            ASSERT_NE(src, nullptr) << c.source(i);
            const Mean want = mean(src, sw, 0, 0, sw, sh);
            stbi_image_free(src);
            const Mean got = mean(px, w, i % c.grid.columns * c.grid.cell_w, i / c.grid.columns * c.grid.cell_h,
                                  c.grid.cell_w, c.grid.cell_h);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[size_t(k)], want[size_t(k)], c.drift) << "cell " << i << " channel " << k;
        }
        stbi_image_free(px);
    }
    const std::string css = fetch(svc_, "/web/style.css").body;
    for (const char* rule : {".a63{", ".f203{", ".m3{", "Noto Sans", "Noto Sans CJK", "Noto Sans Arabic",
                             "Noto Sans Hebrew", "Noto Color Emoji", "url(/web/sky.jpg)"})
        EXPECT_NE(css.find(rule), std::string::npos) << rule;
}

INSTANTIATE_TEST_SUITE_P(Stores, RankingPagesTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres),
                         store_name);

TEST(RankingPagesWithoutArt, PagesStillServeWhenThePicturesAreMissing) {
    ScratchDb db(StoreKind::sqlite);
    ServiceUnderTest svc;
    ranking_server::ServiceOptions o;
    o.web_art_dir = "/nonexistent/art";
    ASSERT_TRUE(svc.start(db.address(), false, o).empty());
    seed(svc, {player("spinner", 10)});
    EXPECT_EQ(fetch(svc, "/").status, 200);
    EXPECT_EQ(fetch(svc, "/web/avatars.jpg").status, 200) << "a blank sheet: the page keeps its layout";
    EXPECT_EQ(fetch(svc, "/web/sky.jpg").status, 404);
}

}  // namespace
}  // namespace aranea::test
