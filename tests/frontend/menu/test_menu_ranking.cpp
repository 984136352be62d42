// The ranking panel: download from the service, cache rebuild in RankingG.s3db, zone tabs.
#include <gtest/gtest.h>

#include "frame/check_internet.h"
#include "frame/loading.h"
#include "frontend/item_r.h"
#include "frontend/lista_avatar.h"
#include "frontend/menu/menu_fixture.h"
#include "frontend/menu/scripted_server.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/preferences.h"
#include "platform/db/database.h"
#include "platform/http/blocking_get.h"
#include "platform/http/encoding.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "ranking/ranking_cache.h"

using namespace aranea;
using aranea::test::MenuTest;

namespace {

// What one row showed when it was read. The row objects are bound again on scrolling or on a
// change of tab, so tests compare these copies and not the live rows.
struct Shown { std::string name; int ind; render::SpritePtr icon, medal; };

class RankingPanelTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        core::Preferences::current().set_string("NickName", "Kestrel");
    }
    // A score upload as the game sends it, answered by the service.
    void upload(const std::string& name, int points, int avatar, int trophies, int zone) {
        // The service takes uploads for registered names only; "2" when registered before.
        (void)http::get_blocking(service_->base() + "/wp-vrk/rankingreg.php?name=" + http::percent_encode(name), 3000);
        const std::string url = service_->base() + "/wp-vrk/ranking.php?name=" + http::percent_encode(name) +
                                "&puntos=" + std::to_string(points) + "&avatar=" + std::to_string(avatar) +
                                "&cofres=" + std::to_string(trophies) + "&campo=" + std::to_string(zone);
        ASSERT_EQ(http::get_blocking(url, 3000).body, "true") << name;
    }
    // Presses the ranking button until the panel opens (the first press may only download).
    void enter_ranking() {
        for (int i = 0; i < 3 && menu().PanelAbierto != "Panelranking"; ++i) {
            ASSERT_TRUE(tap("BotonRanking"));
            finish_download();
            finish_rebuild();
        }
        ASSERT_EQ(menu().PanelAbierto, "Panelranking");
    }
    std::vector<Shown> rows(size_t count) {
        std::vector<Shown> out;
        auto& m = menu();
        for (size_t k = 0; k < count && k < m.itemsRanking.size(); ++k) {
            auto* r = m.itemsRanking[k]->get<frontend::ItemR>();
            auto* text = m.itemsRanking[k]->transform().find("Nombre")->object().get<ui::Text>();
            EXPECT_EQ(text->text, r->Nombre) << "the row shows its fields";
            out.push_back({r->Nombre, r->ind, r->icon, r->pos});
        }
        return out;
    }
    render::SpritePtr avatar(int i) { return object("ListaAvatar")->get<frontend::ListaAvatar>()->at(i); }
    int64_t cached_rows() {
        auto db = db::Database::open(ranking::RankingCache::path());
        EXPECT_TRUE(db.is_ok());
        if (!db) return -1;
        auto st = db.value().prepare("SELECT COUNT(*) FROM tranking");
        if (!st || st.value().step() != db::Statement::Step::row) return -1;
        return st.value().column_int(0);
    }
};

TEST_F(RankingPanelTest, AnEmptyServiceGivesNoRowsAndTheFirstPressAfterwardsOnlyDownloads) {
    open_menu_and_start();
    auto& m = menu();
    EXPECT_TRUE(m.itemsRanking.empty()) << "the service answered false: nobody is registered";
    upload("Alpha", 900, 3, 1, 1);
    ASSERT_TRUE(tap("BotonRanking"));
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal") << "the first press only downloads";
    finish_download();
    EXPECT_TRUE(m.swactualizar);
    finish_rebuild();
    EXPECT_EQ(m.itemsRanking.size(), 1u) << "the rebuild follows in the background";
    ASSERT_TRUE(tap("BotonRanking"));
    EXPECT_EQ(m.PanelAbierto, "Panelranking");
    EXPECT_EQ(m.cBoton1->sprite, m.campo_select[1]) << "opens on zone 1";
    EXPECT_EQ(text_of("nombre1"), "Alpha");
}

// A long ranking keeps only the rows in view as objects; scrolling rebinds them, and the list
// is as tall as every row would make it.
TEST_F(RankingPanelTest, ALongRankingMakesOnlyTheRowsInViewAndScrollsToItsLastRow) {
    // Must be larger than ranking_pool, or the check on the number of row objects fails. Scores
    // fall by 10 per player, from 5000 for P100 to 4560 for P144, so there are no ties and player
    // i stands at place i + 1.
    constexpr int players = 45;
    for (int i = 0; i < players; ++i)
        upload("P" + std::to_string(100 + i), 5000 - i * 10, i % 8, 0, 1);
    open_menu_and_start();
    auto& m = menu();
    // rankingCount counts the whole ranking, while itemsRanking holds just the objects that are
    // reused for the rows in view.
    ASSERT_EQ(m.rankingCount, size_t(players));
    ASSERT_EQ(m.itemsRanking.size(), frontend::Inicio::ranking_pool) << "row objects stay few";
    enter_ranking();
    auto top = rows(3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "P100");
    EXPECT_EQ(top[2].ind, 3);

    auto* content = m.gridRanking->object().get<ui::RectTransform>();
    const auto& vl = *m.gridRanking;
    const float row_h = m.itemRanking->get<ui::RectTransform>()->size_delta.y;
    // 45 rows have 44 gaps between them, and the padding is added once at each end.
    EXPECT_FLOAT_EQ(content->size_delta.y,
                    vl.padding.top + vl.padding.bottom + players * row_h + (players - 1) * vl.spacing);

    // A wheel step moves the rows by whole rows; the bottom of the list shows the last player.
    m.scrollRectRanking->on_scroll({0, -3});
    tick();
    auto after = rows(1);
    // Whole rows that have left the top are counted by cutting off the fraction. If the scrolled
    // distance less the top padding were 100 and a row with its gap took 40, 100 / 40 = 2.5 would
    // give 2, and the first row would be P102.
    EXPECT_EQ(after[0].name, "P" + std::to_string(100 + int((3 * m.scrollRectRanking->scroll_sensitivity -
                                                             vl.padding.top) / (row_h + vl.spacing))));
    // A normalized position of 0 is the bottom of the list and 1 is the top.
    m.scrollRectRanking->set_vertical_normalized_position(0.0f);
    tick();
    auto last = rows(frontend::Inicio::ranking_pool).back();
    EXPECT_EQ(last.name, "P" + std::to_string(100 + players - 1));
    EXPECT_EQ(last.ind, players);
    EXPECT_EQ(m.itemsRanking.size(), frontend::Inicio::ranking_pool);
    // The stand-ins above put the last row object at the foot of the list, where row 45 sits.
    const auto list = content->screen_rect();
    const auto foot = m.itemsRanking.back()->get<ui::RectTransform>()->screen_rect();
    // The last row ends one bottom padding above the foot of the list. The padding is in layout
    // units and the rectangles are in screen units, hence the scale.
    EXPECT_NEAR(foot.y, list.y + vl.padding.bottom * content->scale(), 0.5f);

    // Another zone tab starts at the top again.
    ASSERT_TRUE(tap("cBoton1"));
    // The list stood at its bottom before this tap, so finding P100 first shows that the scroll
    // position was reset.
    EXPECT_EQ(rows(1)[0].name, "P100");
}

TEST_F(RankingPanelTest, ZoneTabsOrderByScoreWithTrophiesBreakingTiesAndShowMedals) {
    // Zone 2 scores and trophies; the medals follow the trophies of the zone shown.
    upload("Nil", 0, 1, 0, 2);
    // Bronze and Gold tie on 500 points, and 11 trophies against 3 put Gold first although it is
    // uploaded later. Silver has more trophies than Bronze but just 100 points, so trophies must
    // not outrank the score.
    upload("Bronze", 500, 2, 3, 2);
    upload("Gold", 500, 3, 11, 2);
    upload("Silver", 100, 4, 6, 2);
    // This adds to Nil's entry and makes no fifth player, which is why 4 rows are expected below.
    upload("Nil", 40, 1, 2, 4);  // Nil only scores in zone 4
    open_menu_and_start();
    auto& m = menu();
    ASSERT_EQ(m.itemsRanking.size(), 4u);
    enter_ranking();
    ASSERT_TRUE(tap("cBoton2"));
    const frontend::Inicio::ImageRef* tabs[] = {&m.cBoton1, &m.cBoton2, &m.cBoton3, &m.cBoton4, &m.cBoton5};
    // Tabs count from 0 here, so index 1 is zone 2.
    for (int t = 0; t < 5; ++t) EXPECT_EQ((*tabs[t])->sprite, m.campo_select[t == 1 ? 1 : 0]) << "tab " << t;
    auto shown = rows(4);
    ASSERT_EQ(shown.size(), 4u);
    const char* order[] = {"Gold", "Bronze", "Silver", "Nil"};
    // Indexes into posRanking that follow from the zone 2 trophies: 11 gives 3, 3 gives 1, 6 gives
    // 2 and 0 gives 0.
    const int medals[] = {3, 1, 2, 0};
    const int avatars[] = {3, 2, 4, 1};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(order[k]);
        EXPECT_EQ(shown[size_t(k)].name, order[k]);
        EXPECT_EQ(shown[size_t(k)].ind, k + 1);
        EXPECT_EQ(shown[size_t(k)].medal, m.posRanking[size_t(medals[k])]);
        EXPECT_EQ(shown[size_t(k)].icon, avatar(avatars[k]));
    }
    EXPECT_EQ(text_of("nombre1"), "Gold");
    EXPECT_EQ(text_of("nombre2"), "Bronze");
    EXPECT_EQ(text_of("nombre3"), "Silver");
    EXPECT_EQ(m.avatar1->sprite, avatar(3));
    EXPECT_EQ(text_of("Text_mesage"), "");

    // Zone 4: only Nil scored, and every row is shown, the scorer first.
    ASSERT_TRUE(tap("cBoton4"));
    shown = rows(4);
    EXPECT_EQ(shown[0].name, "Nil");
    // Nil has 2 trophies in zone 4, one short of the first medal, so the picture stays at index 0.
    EXPECT_EQ(shown[0].medal, m.posRanking[0]);
    EXPECT_EQ(text_of("nombre1"), "Nil");
    EXPECT_FALSE(text_of("nombre2").empty()) << "players without points are listed too";

    // Zone 5: nobody scored.
    ASSERT_TRUE(tap("cBoton5"));
    // The players are still in the ranking, but with no points in this zone the three top places
    // lose their names and fall back to the first avatar.
    EXPECT_EQ(text_of("Text_mesage"), "No score to show");
    EXPECT_EQ(text_of("nombre1"), "");
    EXPECT_EQ(m.avatar1->sprite, avatar(0));
    EXPECT_EQ(m.avatar3->sprite, avatar(0));
}

TEST_F(RankingPanelTest, SeeOnTheWebOpensThePlayersRowOnlyForAServiceOthersReach) {
    core::Preferences::current().set_string("NickName", "Kés trel&co");
    upload("Kés trel&co", 300, 2, 1, 3);
    open_menu_and_start();
    auto& m = menu();
    enter_ranking();
    ASSERT_TRUE(m.BotonWebRanking);
    EXPECT_FALSE(m.BotonWebRanking->active_in_hierarchy()) << "the embedded service is this device's own";

    // The same rows, as a game configured for a public service would show them.
    const std::string local = core::Config::current().get("ranking_url");
    core::Config::current().set("ranking_url", "https://ranking.example/");
    m.SalirRanking();
    m.EntrarRanking();
    ASSERT_EQ(m.PanelAbierto, "Panelranking");
    EXPECT_TRUE(m.BotonWebRanking->active_in_hierarchy());
    struct Case { const char* tab; const char* url; };
    const Case cases[] = {{nullptr, "https://ranking.example/zone/1?q=K%C3%A9s%20trel%26co"},
                          {"cBoton3", "https://ranking.example/zone/3?q=K%C3%A9s%20trel%26co"}};
    for (const Case& c : cases) {
        if (c.tab) {
            ASSERT_TRUE(tap(c.tab));
        }
        const size_t before = core::Device::opened_urls().size();
        ASSERT_TRUE(tap("BotonWebRanking"));
        ASSERT_EQ(core::Device::opened_urls().size(), before + 1);
        EXPECT_EQ(core::Device::opened_urls().back(), c.url);
    }
    core::Config::current().set("ranking_url", local);
}

TEST_F(RankingPanelTest, MedalsFollowTrophyBands) {
    // The values stand on both sides of each limit: up to 2 trophies give no medal, 3 to 5 the
    // first, 6 to 10 the second, and 11 the third.
    const int trophies[] = {2, 3, 5, 6, 10, 11};
    const int medal[] = {0, 1, 1, 2, 2, 3};
    // Scores drop by one per upload, so the rows come out in the order of the array and can be
    // checked by index.
    for (int i = 0; i < 6; ++i) upload("T" + std::to_string(trophies[i]), 1000 - i, 0, trophies[i], 1);
    open_menu_and_start();
    enter_ranking();
    auto shown = rows(6);
    ASSERT_EQ(shown.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shown[size_t(i)].name, "T" + std::to_string(trophies[i]));
        EXPECT_EQ(shown[size_t(i)].medal, menu().posRanking[size_t(medal[i])]) << trophies[i] << " trophies";
    }
}

TEST_F(RankingPanelTest, EscapedNonAsciiNamesShowTheirLetters) {
    // The names cover accented Latin, Cyrillic and Greek letters, the quote and backslash that
    // JSON must escape, and a spider sign beyond U+FFFF, which takes a pair of backslash-u escapes
    // that must be joined into one character.
    const std::string names[] = {"Ñandú", "Жук", "Ωμέγα", "Zoë \"Q\" \\ /", "🕷 Web"};
    int score = 5000;
    for (const auto& n : names) upload(n, score--, 0, 0, 1);
    // The service sends every non-ASCII letter as a backslash-u escape.
    std::string body = http::get_blocking(service_->base() + "/wp-vrk/getrankingt.php", 3000).body;
    // These two checks make sure that the body really is escaped. If the letters came as plain
    // UTF-8, the rows would look right without any decoding.
    EXPECT_NE(body.find("\\u"), std::string::npos);
    EXPECT_EQ(body.find("Жук"), std::string::npos);
    open_menu_and_start();
    enter_ranking();
    auto shown = rows(5);
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(shown[i].name, names[i]);
}

TEST_F(RankingPanelTest, TheCacheTableIsMadeByItsTwoStatementsAndHoldsEveryEntry) {
    // Pasted into an SQL text, this name would close the string and drop the table. Its 10 points
    // are fewer than Plain's 20, yet it is expected at Id 0, so Id is not the place in the
    // ranking.
    upload("Robert'); DROP TABLE tranking;--", 10, 7, 1, 3);
    upload("Plain", 20, 8, 2, 3);
    open_menu_and_start();
    ASSERT_EQ(menu().itemsRanking.size(), 2u);
    auto db = db::Database::open(ranking::RankingCache::path());
    ASSERT_TRUE(db.is_ok());
    auto schema = db.value().prepare("SELECT sql FROM sqlite_master WHERE name = 'tranking'");
    ASSERT_TRUE(schema.is_ok());
    ASSERT_EQ(schema.value().step(), db::Statement::Step::row);
    // SQLite keeps the text of the statement that made a table, so equality shows that the table
    // came from kCreateTable.
    std::string create(ranking::kCreateTable);
    create.pop_back();  // the stored statement text has no closing semicolon
    EXPECT_EQ(schema.value().column_text(0), create);
    auto st = db.value().prepare("SELECT Id, name, p3, c3, avatar FROM tranking ORDER BY Id");
    ASSERT_TRUE(st.is_ok());
    ASSERT_EQ(st.value().step(), db::Statement::Step::row);
    EXPECT_EQ(st.value().column_int(0), 0);
    EXPECT_EQ(st.value().column_text(1), "Robert'); DROP TABLE tranking;--") << "bound, never spliced";
    EXPECT_EQ(st.value().column_int(2), 10);
    EXPECT_EQ(st.value().column_int(3), 1);
    EXPECT_EQ(st.value().column_int(4), 7);
    ASSERT_EQ(st.value().step(), db::Statement::Step::row);
    EXPECT_EQ(st.value().column_int(0), 1);
    EXPECT_EQ(st.value().column_text(1), "Plain");
    // No third row follows, so the table holds the two entries and nothing else.
    EXPECT_EQ(st.value().step(), db::Statement::Step::done);
}

TEST_F(RankingPanelTest, LeavingAndReenteringTheMenuEmptiesTheRowsUntilANewDownload) {
    upload("Alpha", 900, 3, 1, 1);
    open_menu_and_start();
    ASSERT_EQ(menu().itemsRanking.size(), 1u);
    frame::Loading::Instancia->CargarEscena("Menu");
    // The number of menus is checked first, and && then keeps menu() from being used while the
    // scene change leaves none or two of them. The rows are empty for a short time only, so the
    // condition is tested while the frames run.
    ASSERT_TRUE(tick_until([&] { return world_->find_components<frontend::Inicio>().size() == 1 &&
                                        menu().itemsRanking.empty(); }));
    ASSERT_TRUE(tick_until([&] { return menu().itemsRanking.size() == 1; })) << "the new visit downloads again";
}

TEST_F(RankingPanelTest, OfflineTheRankingButtonShowsTheNoticeAndDoesNotCount) {
    open_menu_and_start();
    // Switched off after the menu has opened, so the opening itself still runs online.
    frame::CheckInternet::HayInternet->siinternet = false;
    ASSERT_TRUE(tap("BotonRanking"));
    EXPECT_EQ(menu().PanelAbierto, "PanelnoInternet");
    EXPECT_EQ(frontend::Inicio::partida, 1);
}

// Bodies the real service never sends, from a scripted server on loopback.
class ScriptedBodyTest : public RankingPanelTest {
protected:
    void SetUp() override {
        RankingPanelTest::SetUp();
        ASSERT_TRUE(scripted_.start());
        core::Config::current().set("ranking_url", scripted_.base());
    }
    static std::string entry(const std::string& name, int p1) {
        return "{\"name\":\"" + name + "\",\"p1\":" + std::to_string(p1) +
               ",\"c1\":\"2\",\"p2\":0,\"c2\":0,\"p3\":0,\"c3\":0,\"p4\":0,\"c4\":0,\"p5\":\"0\",\"c5\":0,\"avatar\":\"9\"}";
    }
    void download_again() {
        menu().actualizar();
        finish_download();
        finish_rebuild();
    }
    test::ScriptedRanking scripted_;
};

TEST_F(ScriptedBodyTest, FalseKeepsTheRowsButFalseInCapitalsIsParsedAndEmptiesThem) {
    scripted_.set_download_body("{\"ranking\":[" + entry("One", 30) + "," + entry("Two", 20) + "]}");
    open_menu_and_start();
    auto& m = menu();
    ASSERT_EQ(m.itemsRanking.size(), 2u);
    EXPECT_EQ(cached_rows(), 2);

    scripted_.set_download_body("false");
    download_again();
    EXPECT_FALSE(m.swactualizar);
    EXPECT_EQ(m.itemsRanking.size(), 2u) << "\"false\" leaves the rows of the visit";
    EXPECT_EQ(cached_rows(), 2);

    for (const char* body : {"False", "false "}) {
        SCOPED_TRACE(body);
        scripted_.set_download_body("{\"ranking\":[" + entry("One", 30) + "]}");
        download_again();
        ASSERT_EQ(m.itemsRanking.size(), 1u);
        scripted_.set_download_body(body);
        menu().actualizar();
        finish_download();
        EXPECT_TRUE(m.swactualizar) << "not the answer false: it goes to the reader";
        finish_rebuild();
        EXPECT_TRUE(m.itemsRanking.empty());
        EXPECT_EQ(cached_rows(), 0) << "the table was recreated before the reader failed";
    }
}

TEST_F(ScriptedBodyTest, ABodyThatIsNotARankingDocumentStopsTheRebuildWhereItStands) {
    // The third element is a number and not an entry. Reading stops there, so "Fourth" is not
    // reached although it is well formed.
    scripted_.set_download_body("{\"ranking\":[" + entry("First", 50) + "," + entry("Second", 40) + ",42," +
                                entry("Fourth", 30) + "]}");
    open_menu_and_start();
    auto& m = menu();
    EXPECT_EQ(m.itemsRanking.size(), 2u) << "the entries before the broken one were built";
    EXPECT_EQ(cached_rows(), 2);
    EXPECT_TRUE(m.E_jsonAux.empty());
    enter_ranking();
    EXPECT_EQ(text_of("nombre1"), "First");
    EXPECT_EQ(text_of("nombre2"), "Second");
    EXPECT_EQ(text_of("nombre3"), "");
    // Integers given as digit strings read as numbers.
    EXPECT_EQ(rows(1)[0].icon, avatar(9));
    // The "2" given as text for the trophies counts as 2, which is below the first medal.
    EXPECT_EQ(rows(1)[0].medal, m.posRanking[0]);

    // Four ways to fail: text that is not JSON, a "ranking" that is no array, a document that is
    // no object, and an entry without its scores. The last one must not leave a half-filled row.
    for (const char* body : {"<html>502 Bad Gateway</html>", "{\"ranking\":{}}", "[]", "{\"ranking\":[{\"name\":\"x\"}]}"}) {
        SCOPED_TRACE(body);
        scripted_.set_download_body(body);
        download_again();
        EXPECT_TRUE(m.itemsRanking.empty());
        EXPECT_EQ(cached_rows(), 0);
    }
}

TEST_F(ScriptedBodyTest, AnEmptyRankingNeverOpensThePanelAndEveryPressDownloads) {
    scripted_.set_download_body("{\"ranking\":[]}");
    open_menu_and_start();
    auto& m = menu();
    const int before = scripted_.downloads();
    for (int press = 1; press <= 3; ++press) {
        ASSERT_TRUE(tap("BotonRanking"));
        finish_download();
        finish_rebuild();
        EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
        EXPECT_EQ(scripted_.downloads(), before + press);
    }
    EXPECT_TRUE(m.itemsRanking.empty());
}

}  // namespace
