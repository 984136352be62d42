// The Menu scene's opening, panel switching, play buttons, notices, icons, lightning and quitting.
#include <gtest/gtest.h>

#include "frame/check_internet.h"
#include "frame/loading.h"
#include "frontend/consent_gate.h"
#include "frontend/menu/menu_fixture.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/layout_group.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_input.h"

using namespace aranea;
using aranea::test::MenuTest;

namespace {

// open_menu() stops short of the consent step. Until the ticks below carry the scene past it, the
// panels, the adverts and the stored profile must all be untouched.
TEST_F(MenuTest, FirstStartAsksConsentThenStoresProfileDefaultsAndOpensRegistration) {
    open_menu();
    auto& m = menu();
    EXPECT_TRUE(m.PanelAbierto.empty()) << "nothing shows before the consent step";
    EXPECT_FALSE(shown(m.PanelPricipal));
    EXPECT_EQ(adverts_->starts, 0);
    auto& prefs = core::Preferences::current();
    EXPECT_FALSE(prefs.has_key("Avatar"));

    // The two waits bracket the delay: after 0.3 s nothing may have happened, after 0.6 s the step
    // must have run.
    tick_seconds(0.3f);
    EXPECT_EQ(adverts_->starts, 0) << "the consent step waits half a second";
    tick_seconds(0.3f);
    auto* gate = object("Privacidad")->get<frontend::ImmediateConsent>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->checks(), 1);
    EXPECT_EQ(adverts_->starts, 1) << "consent known: the adverts start";
    EXPECT_TRUE(prefs.has_key("Avatar"));
    EXPECT_TRUE(prefs.has_key("Banderas"));
    // The fallback of -1 tells a stored 0 from a missing key, which a fallback of 0 would hide.
    EXPECT_EQ(prefs.get_int("Avatar", -1), 0);
    EXPECT_EQ(prefs.get_int("Banderas", -1), 0);
    EXPECT_EQ(m.PanelAbierto, "nuevonick");
    EXPECT_TRUE(shown(m.nuevonick));
    EXPECT_FALSE(shown(m.PanelPricipal));
    EXPECT_EQ(text_of("TexNiknuevo"), "Enter Your Nickname");
}

TEST_F(MenuTest, TheDefaultConsentGateLogsTheAdvertStartWithTheStoredChoice) {
    const std::string log = (dir_ / "events.jsonl").string();
    ASSERT_TRUE(core::EventLog::open(log));
    // The choice has to be stored before the menu starts, because it is logged together with the
    // advert start. A stored 2 must come out as npa 1.
    core::Preferences::current().set_int("Police", 2);  // declined: non-personalised
    open_menu_and_start();
    core::EventLog::close();
    auto text = core::read_file(log);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"event\":\"ad\""), std::string::npos) << *text;
    EXPECT_NE(text->find("\"kind\":\"start\""), std::string::npos) << *text;
    EXPECT_NE(text->find("\"npa\":\"1\""), std::string::npos) << *text;
}

// With the service down and no nickname stored, the start must choose the notice over the
// registration panel. The service is stopped before the menu opens, since the start already acts
// on the connectivity result.
TEST_F(MenuTest, FirstStartOfflineShowsTheNoInternetNotice) {
    service_->stop();  // the connectivity check goes to the service's health path
    open_menu_and_start();
    auto& m = menu();
    EXPECT_FALSE(frame::CheckInternet::HayInternet->siinternet);
    EXPECT_EQ(m.PanelAbierto, "PanelnoInternet");
    EXPECT_TRUE(shown(m.PanelnoInternet));
    EXPECT_FALSE(shown(m.nuevonick));
    ASSERT_TRUE(tap("SalirnoInternet"));
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
    EXPECT_FALSE(shown(m.PanelnoInternet));
}

// The outage is the same as in the test above, but a stored nickname changes the outcome: the
// start ends on the main panel with the name filled in and its clip playing.
TEST_F(MenuTest, StoredNicknameOfflineClosesTheNoticeAndShowsTheMainPanel) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    service_->stop();
    open_menu_and_start();
    auto& m = menu();
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
    EXPECT_TRUE(shown(m.PanelPricipal));
    EXPECT_FALSE(shown(m.PanelnoInternet));
    EXPECT_EQ(text_of("Tex_nombre"), "Kestrel");
    auto* clip = m.PanelPricipal->get<anim::ClipPlayer>();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->is_playing("menu"));
}

TEST_F(MenuTest, EveryPanelOpensAloneAndItsLeaveHandlerReturnsToTheMainPanel) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    auto& m = menu();
    ASSERT_EQ(m.PanelAbierto, "PanelPricipal");
    // A row holds the button that opens a panel, the panel's name and the button that leaves it.
    // Every leave handler must end on the main panel, because the next row's open button is tapped
    // from there.
    struct Case { const char* open; const char* panel; const char* leave; };
    const Case cases[] = {
        {"mAvatar", "Panelavatar", "Saliravatares"},
        {"Flag", "Panelbanderas", "Salirbanderas"},
        {"BotonRecord", "Panelrecord", "SalirRecord"},
        {"BotonRecordL", "PanelrecordL", "SalirRecordL"},
        {"BotonPrivacidad", "PanelRevoca", "salirrevoca"},
        {"BotonNick", "modifinick", "Salirmodifi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(tap(c.open));
        EXPECT_EQ(m.PanelAbierto, c.panel);
        EXPECT_FALSE(shown(m.PanelPricipal)) << "one panel at a time";
        core::Object* p = object(c.panel);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(tap(c.leave));
        EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
        EXPECT_FALSE(p->active_self());
        EXPECT_TRUE(shown(m.PanelPricipal));
    }
    // The name is written straight into the field, past the buttons. Opening and closing with it
    // must empty the field yet leave the main panel showing.
    m.PanelAbierto = "NoSuchPanel";
    m.AbrirPanel();
    m.CerrarPanel();
    EXPECT_TRUE(m.PanelAbierto.empty());
    EXPECT_TRUE(shown(m.PanelPricipal)) << "a name outside the set hides nothing";
}

// The literal name Player counts as having no name: the multiplayer button answers it with a
// notice, while the local match stays available.
TEST_F(MenuTest, PlayButtonsLoadTheMatchScenesAndPlayerIsBarredFromMultiplayer) {
    core::Preferences::current().set_string("NickName", "Player");
    open_menu_and_start();
    auto& m = menu();
    ASSERT_TRUE(tap("BotonMulti"));
    EXPECT_EQ(m.PanelAbierto, "PanelNickPlayer");
    EXPECT_EQ(text_of("texto03"), "Player");
    // This must be checked before the local button is tapped, since that tap fills the same async
    // field.
    EXPECT_EQ(frame::Loading::Instancia->async, nullptr) << "no scene load for a player without a name";
    ASSERT_TRUE(tap("Salirsinnombre"));
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");

    ASSERT_TRUE(tap("BotonLocal"));
    ASSERT_NE(frame::Loading::Instancia->async, nullptr);
    EXPECT_EQ(frame::Loading::Instancia->async->scene_name(), "Local");
}

TEST_F(MenuTest, MultiplayerButtonLoadsJuegoForARegisteredName) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    ASSERT_TRUE(tap("BotonMulti"));
    ASSERT_NE(frame::Loading::Instancia->async, nullptr);
    EXPECT_EQ(frame::Loading::Instancia->async->scene_name(), "Juego");
}

TEST_F(MenuTest, NicknameNoticesFollowTheDeviceLanguage) {
    // The last row uses a language that has no translation, which must fall back to the English
    // wording.
    struct Case { const char* language; const char* starts; };
    const Case cases[] = {
        {"English", "To participate in the general ranking"},
        {"Spanish", "Para participar en el ranking general"},
        {"French", "Pour participer au classement général"},
        {"Italian", "Per partecipare alla classifica generale"},
        {"Portuguese", "Para participar do ranking geral"},
        {"German", "Um an der allgemeinen Rangliste"},
        {"Russian", "Для участия в общем рейтинге"},
        {"Slovenian", "Za sodelovanje v splošni razvrstitvi"},
        {"Hungarian", "Az általános rangsorban"},
        {"Klingon", "To participate in the general ranking"},
    };
    open_menu();
    auto& m = menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        m.lengua = c.language;
        m.CambiaLengua();
        // rfind with position 0 can match only at the very start, so these are prefix tests: 0 on
        // a match, npos otherwise.
        EXPECT_EQ(m.texto2->text.rfind(c.starts, 0), 0u) << m.texto2->text;
        EXPECT_EQ(m.texto02->text.rfind(m.texto2->text, 0), 0u) << "the longer notice extends the short one";
        // The ending is eight bytes: a blank, six letters and a full stop. Being plain ASCII, it
        // can be cut off by bytes even after text with multi-byte letters.
        EXPECT_EQ(m.texto02->text.substr(m.texto02->text.size() - 8), " Player.") << m.texto02->text;
    }
}

TEST_F(MenuTest, TheDeviceLanguageIsReadAtTheOpening) {
    core::Device::set_system_language("Spanish");
    open_menu();
    EXPECT_EQ(menu().lengua, "Spanish");
    EXPECT_EQ(menu().texto2->text,
              "Para participar en el ranking general, es necesario un NickName único para cada jugador.");
}

TEST_F(MenuTest, MoreGamesPanelOpensEightConfiguredStoresAndClosesAfterItsClip) {
    auto& config = core::Config::current();
    // The addresses carry n * 11, so button 3 must open game-33. A button wired to a neighbour's
    // key would show a different number.
    for (int n = 1; n <= 8; ++n) config.set("store_url_" + std::to_string(n), "https://store.test/game-" + std::to_string(n * 11));
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    auto& m = menu();
    EXPECT_EQ(text_of("TextGame"), "On");
    ASSERT_TRUE(tap("Boton7"));
    EXPECT_TRUE(m.swiconos);
    EXPECT_EQ(text_of("TextGame"), "Off");
    EXPECT_TRUE(shown(m.PanelIconos));
    tick_seconds(0.4f);  // the opening clip
    for (int n = 1; n <= 8; ++n) ASSERT_TRUE(tap("Juego" + std::to_string(n))) << n;
    const auto& opened = core::Device::opened_urls();
    ASSERT_EQ(opened.size(), 8u);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(opened[size_t(n - 1)], "https://store.test/game-" + std::to_string(n * 11));

    // The same button closes the panel in two stages: the switch and its label change at the tap,
    // while the object stays active until the closing clip ends.
    ASSERT_TRUE(tap("Boton7"));
    EXPECT_FALSE(m.swiconos);
    EXPECT_EQ(text_of("TextGame"), "On");
    EXPECT_TRUE(m.PanelIconos->active_self()) << "hidden only once its closing clip has finished";
    auto* clips = m.PanelIconos->get<anim::ClipPlayer>();
    EXPECT_TRUE(clips->is_playing("iconosalir"));
    ASSERT_TRUE(tick_until([&] { return !m.PanelIconos->active_self(); }, 60));
    EXPECT_FALSE(clips->is_playing("iconosalir"));
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal") << "the icon panel is not one of the named panels";
}

TEST_F(MenuTest, TheFirstFrameFlashesAndTheFlashEndsAfterThreeTenths) {
    open_menu();  // the opening frame ran one update: randomizer was 0
    auto& m = menu();
    ASSERT_TRUE(m.luces1);
    // Thunder that is already playing holds the flash back, which leaves nothing to measure.
    if (!m.swtormenta) {
        GTEST_SKIP() << "a thunder clip was already playing";
    }
    EXPECT_EQ(m.luces1->color, m.newColor);
    EXPECT_EQ(m.antColor.a, 0.0f) << "the layer rests transparent";
    // Frames of the flash now showing; a new zero draw (no thunder packaged) starts it over.
    int frames = 1;
    // The count begins at 1 for the frame run by the opening. If tmp_tormenta drops while the
    // flash is still on, its timer has restarted, so counting begins again at 1. The guard ends
    // the loop after 600 frames if the flash does not.
    for (int guard = 0; m.swtormenta && guard < 600; ++guard) {
        const float before = m.tmp_tormenta;
        tick();
        frames = (m.swtormenta && m.tmp_tormenta < before) ? 1 : frames + 1;
    }
    EXPECT_FALSE(m.swtormenta);
    EXPECT_EQ(m.luces1->color, m.antColor);
    // Strictly more than 0.3 s of frame time, and not a frame more.
    EXPECT_GT(float(frames) * aranea::test::kFrame, 0.3f - 1e-4f);
    // Were a frame 0.04 s long, the flash would last 8 frames: 0.32 s is past the limit, while the
    // 7 before it make 0.28 s. The 1e-4 allows for float rounding.
    EXPECT_LE(float(frames - 1) * aranea::test::kFrame, 0.3f + 1e-4f);
}

TEST_F(MenuTest, NoNewFlashWhileThunderPlays) {
    open_menu();
    auto& m = menu();
    ASSERT_TRUE(m.tormen);
    if (m.torme.empty() || !m.torme[0]) GTEST_SKIP() << "no thunder clips packaged";
    m.tormen->set_clip(m.torme[0]);
    m.tormen->set_loop(true);
    m.tormen->play();
    // A flash lasts about 0.3 s, so half a second lets one left from the opening frame run out
    // before counting starts.
    tick_seconds(0.5f);
    int flashes = 0;
    for (int i = 0; i < 2000; ++i) {
        m.randomizer = 0;  // a draw of 0 every frame
        tick();
        if (m.swtormenta) ++flashes;
    }
    EXPECT_EQ(flashes, 0);
    // The zero draw that gave no flash in 2000 frames must give one now, which shows that the
    // playing clip was what held it back.
    m.tormen->stop();
    m.randomizer = 0;
    tick();
    EXPECT_TRUE(m.swtormenta) << "once the thunder stops a zero draw flashes again";
}

TEST_F(MenuTest, AScreenAtMost720PixelsHighAsksFor800By480) {
    struct Case { int w, h, want_w, want_h; };
    // 720 is the last height that gets the smaller size and 721 the first that keeps its own. The
    // size is set before each opening because the opening is what may change it.
    for (Case c : {Case{1280, 720, 800, 480}, Case{1280, 721, 1280, 721}, Case{1600, 900, 1600, 900}}) {
        SCOPED_TRACE(c.h);
        core::Device::set_screen_size(c.w, c.h);
        open_menu();
        EXPECT_EQ(core::Device::screen_width(), c.want_w);
        EXPECT_EQ(core::Device::screen_height(), c.want_h);
    }
}

TEST_F(MenuTest, BackKeyQuitsAndTheDeviceQuitsOnce) {
    open_menu_and_start();
    EXPECT_FALSE(core::Device::quit_called());
    core::Device::set_back_pressed(true);
    tick();
    core::Device::set_back_pressed(false);
    EXPECT_TRUE(core::Device::quit_called());
}

TEST_F(MenuTest, BackKeyWhileTypingANicknameOnlyLeavesTheField) {
    open_menu_and_start();
    ASSERT_TRUE(tap("NickName1"));
    type("Kes");
    auto* field = object("NickName1")->get<ui::InputField>();
    ASSERT_TRUE(field->focused());
    // The focused field uses up the first press. Releasing the key in between makes the second one
    // a new press, and with the focus gone it reaches the menu.
    core::Device::set_back_pressed(true);
    tick();
    core::Device::set_back_pressed(false);
    EXPECT_FALSE(core::Device::quit_called());
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(field->text(), "Kes") << "what was typed stays";
    core::Device::set_back_pressed(true);
    tick();
    core::Device::set_back_pressed(false);
    EXPECT_TRUE(core::Device::quit_called()) << "outside a field the back key quits as before";
}

TEST_F(MenuTest, RevokingStoresNoConsentHidesTheBannerAndAsksAgain) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    core::Preferences::current().set_int("Police", 1);
    open_menu_and_start();
    auto& m = menu();
    auto* gate = object("Privacidad")->get<frontend::ImmediateConsent>();
    ASSERT_EQ(gate->checks(), 1);
    ASSERT_TRUE(tap("BotonPrivacidad"));
    ASSERT_TRUE(tap("revocaconcent"));
    EXPECT_EQ(core::Preferences::current().get_int("Police", -1), 0);
    EXPECT_EQ(adverts_->banner_hides, 1);
    // One check comes from the start, the second from revoking.
    EXPECT_EQ(gate->checks(), 2) << "the consent step is asked again";
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal") << "the default gate goes on at once";

    ASSERT_TRUE(tap("BotonPrivacidad"));
    ASSERT_TRUE(tap("politicaMyVer"));
    ASSERT_FALSE(core::Device::opened_urls().empty());
    EXPECT_EQ(core::Device::opened_urls().back(), core::Config::current().get("privacy_url"));
}

TEST_F(MenuTest, TheThirdScreenEntryAsksForAnInterstitial) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    // Two screens take turns to show that they share one count. Counted per screen, the third
    // visit to BotonRecord would come only at entry 5.
    const char* screens[][2] = {{"BotonRecord", "SalirRecord"}, {"BotonRecordL", "SalirRecordL"}};
    int entries = 0;
    for (int round = 0; round < 3; ++round)
        for (auto& s : screens) {
            ASSERT_TRUE(tap(s[0]));
            ++entries;
            // Integer division gives the totals 0, 0, 1, 1, 1, 2 over the six entries, so an
            // interstitial is due at entries 3 and 6.
            EXPECT_EQ(adverts_->interstitials, entries / 3) << "after entry " << entries;
            ASSERT_TRUE(tap(s[1]));
        }
    // partida is a static of Inicio, not tied to one scene object. It reads 1 after six entries,
    // so it is not a running total of them.
    EXPECT_EQ(frontend::Inicio::partida, 1);
}

TEST_F(MenuTest, GridsHoldEveryFlagAndAvatarWithTheirIndicesAndPressesStoreThem) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    auto& m = menu();
    ASSERT_TRUE(m.grid && m.gridav);
    EXPECT_EQ(m.grid->object().transform().child_count(), 204);
    EXPECT_EQ(m.gridav->object().transform().child_count(), 64);
    ASSERT_TRUE(tap("Flag"));
    tick();
    // The pointer leads into the grid's own list of children, so it can be used only while no cell
    // is added or removed.
    auto* flags = m.grid->object().transform().children().data();
    for (int i : {0, 7, 203}) {
        core::Object& cell = flags[i]->object();
        EXPECT_EQ(cell.transform().find("Id")->object().get<ui::Text>()->text, std::to_string(i));
    }
    ui::UiInput input(*world_);
    core::Object& seventh = flags[7]->object();
    // Ids count from 0, so index 7 is the eighth cell. The press must store the id, close the
    // panel and put the cell's picture on the main panel's flag.
    ASSERT_TRUE(input.tap(seventh)) << "the eighth cell is on screen";
    EXPECT_EQ(core::Preferences::current().get_int("Banderas", -1), 7);
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
    EXPECT_EQ(m.Flag->sprite, seventh.get<ui::Image>()->sprite);

    // Index 7 is stored at this point, so choosing no flag has to write 0 over it and bring back
    // the picture of cell 0.
    ASSERT_TRUE(tap("Flag"));
    ASSERT_TRUE(tap("Sinbandera"));
    EXPECT_EQ(core::Preferences::current().get_int("Banderas", -1), 0);
    EXPECT_EQ(m.Flag->sprite, flags[0]->object().get<ui::Image>()->sprite);

    ASSERT_TRUE(tap("mAvatar"));
    tick();
    auto* avatars = m.gridav->object().transform().children().data();
    EXPECT_EQ(avatars[63]->object().transform().find("Id")->object().get<ui::Text>()->text, "63");
    ASSERT_TRUE(input.tap(avatars[5]->object()));
    EXPECT_EQ(core::Preferences::current().get_int("Avatar", -1), 5);
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
    EXPECT_EQ(m.mAvatar->sprite, avatars[5]->object().get<ui::Image>()->sprite);
    ASSERT_TRUE(tap("mAvatar"));
    ASSERT_TRUE(tap("Sinavatar"));
    EXPECT_EQ(core::Preferences::current().get_int("Avatar", -1), 0);
}

TEST_F(MenuTest, ReturningToTheMenuRunsTheStartAgainWithFreshRows) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    // After the load this pointer is only compared, not followed, because the gate it names
    // belongs to the scene being replaced.
    auto* gate = object("Privacidad")->get<frontend::ImmediateConsent>();
    ASSERT_EQ(gate->checks(), 1);
    frame::Loading::Instancia->CargarEscena("Menu");
    // There may be no Privacidad object while the scenes change, hence the null checks. The wait
    // ends at a different gate that has been asked once, so the old gate cannot satisfy it.
    ASSERT_TRUE(tick_until([&] {
        core::Object* p = world_->find("Privacidad");
        auto* g = p ? p->get<frontend::ImmediateConsent>() : nullptr;
        return g && g != gate && g->checks() == 1;
    }));
    // The counter spans both scenes, one advert start for each.
    EXPECT_EQ(adverts_->starts, 2);
    EXPECT_EQ(menu().PanelAbierto, "PanelPricipal");
    EXPECT_EQ(world_->find_components<frontend::Inicio>().size(), 1u);
}

}  // namespace
