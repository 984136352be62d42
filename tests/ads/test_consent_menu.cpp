// The consent dialog in the real menu scene: first start, accept, decline, later starts,
// revocation, the language list, the exit question and the policy links.
#include <algorithm>
#include <cmath>

#include "ads/ads_fixture.h"
#include "ads/concent_texts.h"
#include "frontend/inicio.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/preferences.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

using namespace aranea;
using test::AdsScene;

namespace {

class ConsentMenu : public AdsScene {
protected:
    frontend::Inicio& menu() { return *find("Menu")->get<frontend::Inicio>(); }
    int police() const { return core::Preferences::current().get_int("Police", -1); }
    render::Color terms_color() const { return find("Politica_texto8")->get<ui::Text>()->color; }
    // The warning is red and reads at 4.5:1 or more on the dialog's dark card.
    static bool readable_red(render::Color c) {
        auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        auto lum = [&](render::Color k) { return 0.2126f * lin(k.r) + 0.7152f * lin(k.g) + 0.0722f * lin(k.b); };
        const render::Color card{0.05f, 0.05f, 0.07f, 1};
        return c.r > 0.9f && c.g < 0.6f && c.b < 0.6f && (lum(c) + 0.05f) / (lum(card) + 0.05f) >= 4.5f;
    }
};

}  // namespace

TEST_F(ConsentMenu, AFirstStartAsksInEnglishBeforeTheMenuShowsAnything) {
    core::Device::set_system_language("Japanese");  // a language the dialog does not have
    ASSERT_TRUE(world_->scenes().load_now("Menu"));
    tick();
    ASSERT_NE(concent(), nullptr) << "the menu's consent step is the dialog";
    EXPECT_FALSE(shown("PanelPolitica")) << "the menu asks only half a second after opening";
    run(frontend::MenuTunables::start_delay + 0.1f);
    ASSERT_TRUE(shown("PanelPolitica"));
    EXPECT_FALSE(shown("PanelIdioma"));
    EXPECT_FALSE(shown("Panelsalir"));
    EXPECT_TRUE(menu().PanelAbierto.empty()) << "no menu panel before the answer";
    EXPECT_FALSE(core::Preferences::current().has_key("Police"));
    EXPECT_EQ(text("Politica_titulo"), "Personalize Your Experience ");
    EXPECT_EQ(text("BotonAceptarText"), "Accept");
    EXPECT_EQ(text("BotonCancelarText"), "No, thanks you");
    EXPECT_EQ(text("BotonIdiomaText"), "English");
    EXPECT_NE(text("Politica_texto2").find("15 years"), std::string::npos);
    EXPECT_FALSE(find("inGameToggle")->get<ui::Toggle>()->is_on());
    EXPECT_TRUE(ad_events().empty()) << "no advert before the answer";
    run(5);
    EXPECT_TRUE(shown("PanelPolitica")) << "the dialog waits for the player";
    EXPECT_TRUE(menu().PanelAbierto.empty());
}

TEST_F(ConsentMenu, AcceptingNeedsTheToggleThenStoresOneAndRequestsPersonalisedAdverts) {
    open_menu();
    ASSERT_TRUE(tap("BotonAceptar"));
    EXPECT_TRUE(readable_red(terms_color())) << "accepting without the toggle turns the terms red";
    EXPECT_TRUE(shown("PanelPolitica"));
    EXPECT_FALSE(core::Preferences::current().has_key("Police"));
    EXPECT_EQ(count("banner_request"), 0);

    // Any touch of the toggle makes the label white again, also switching it off.
    ASSERT_TRUE(tap("inGameToggle"));
    EXPECT_TRUE(find("inGameToggle")->get<ui::Toggle>()->is_on());
    EXPECT_EQ(terms_color(), (render::Color{1, 1, 1, 1}));
    ASSERT_TRUE(tap("BotonAceptar"));
    EXPECT_EQ(police(), 1);
    EXPECT_FALSE(shown("PanelPolitica"));
    EXPECT_EQ(menu().PanelAbierto, "nuevonick") << "a new player online goes on to the registration";
    EXPECT_TRUE(all_npa("banner_request", false));
    EXPECT_TRUE(all_npa("interstitial_request", false));
    EXPECT_EQ(count("banner_request"), 1);
    EXPECT_EQ(count("interstitial_request"), 1);
    EXPECT_FALSE(shown("HouseBanner")) << "the banner appears only when its load completes";
    wait_for_adverts();
    EXPECT_TRUE(shown("HouseBanner"));
    ASSERT_NE(ads::Anuncios::mybanner, nullptr);
    EXPECT_FALSE(ads::Anuncios::mybanner->swAnuncios);
    EXPECT_TRUE(ads::Anuncios::mybanner->interstitial()->is_loaded());
}

TEST_F(ConsentMenu, TheToggleSwitchedOffAgainStillWhitensTheLabelButAcceptingStaysRefused) {
    open_menu();
    ASSERT_TRUE(tap("BotonAceptar"));
    ASSERT_TRUE(tap("inGameToggle"));
    ASSERT_TRUE(tap("BotonAceptar"));
    ASSERT_EQ(police(), 1);
    // A second visit with the toggle switched off: red, then white on switching.
    core::Preferences::current().set_int("Police", 0);
    open_menu();
    ASSERT_TRUE(shown("PanelPolitica"));
    EXPECT_FALSE(find("inGameToggle")->get<ui::Toggle>()->is_on()) << "a new menu scene starts with the toggle off";
    ASSERT_TRUE(tap("inGameToggle"));
    ASSERT_TRUE(tap("inGameToggle"));
    EXPECT_FALSE(find("inGameToggle")->get<ui::Toggle>()->is_on());
    EXPECT_EQ(terms_color(), (render::Color{1, 1, 1, 1}));
    ASSERT_TRUE(tap("BotonAceptar"));
    EXPECT_TRUE(readable_red(terms_color()));
    EXPECT_EQ(police(), 0);
    ASSERT_TRUE(tap("inGameToggle"));
    EXPECT_EQ(terms_color(), (render::Color{1, 1, 1, 1}));
}

// Declining is the short path: one tap, with the toggle untouched, stores 2. The adverts still
// load and show, but each request carries the flag 1.
TEST_F(ConsentMenu, DecliningNeedsNoToggleStoresTwoAndEveryRequestIsNonPersonalised) {
    open_menu();
    ASSERT_TRUE(tap("BotonCancelar"));
    EXPECT_EQ(police(), 2);
    EXPECT_FALSE(shown("PanelPolitica"));
    EXPECT_EQ(menu().PanelAbierto, "nuevonick");
    wait_for_adverts();
    EXPECT_TRUE(all_npa("banner_request", true));
    EXPECT_TRUE(all_npa("interstitial_request", true));
    // The flag must also survive from the request to the completed load, not just be set at the
    // start.
    EXPECT_TRUE(all_npa("banner_loaded", true));
    EXPECT_TRUE(shown("HouseBanner")) << "adverts show in either case";
    ASSERT_NE(ads::Anuncios::mybanner, nullptr);
    EXPECT_TRUE(ads::Anuncios::mybanner->swAnuncios);
    EXPECT_TRUE(ads::Anuncios::mybanner->bannerView()->non_personalised());
}

TEST_F(ConsentMenu, ALaterStartSkipsTheDialogAndRequestsAsTheStoredAnswerSays) {
    struct Case { int police; bool npa; };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE("Police " + std::to_string(c.police));
        // The fixture is rebuilt for each case, giving an empty log and fresh preferences; without
        // it the events of the first case would enter the counts and flags of the second.
        TearDown();
        SetUp();
        core::Preferences::current().set_int("Police", c.police);
        // With a nickname stored the menu goes to its main panel; without one it would open the
        // registration, as in the tests above.
        core::Preferences::current().set_string("NickName", "Tejedora");
        open_menu();
        EXPECT_FALSE(shown("PanelPolitica"));
        EXPECT_EQ(menu().PanelAbierto, "PanelPricipal");
        EXPECT_EQ(police(), c.police) << "the stored answer is kept";
        EXPECT_TRUE(all_npa("banner_request", c.npa));
        EXPECT_TRUE(all_npa("interstitial_request", c.npa));
        wait_for_adverts();
        EXPECT_TRUE(shown("HouseBanner"));
        // Every opening of the menu starts the adverts again, with a fresh banner.
        open_menu();
        // The log runs on across both openings: one request from each makes 2, and only the first
        // banner has been destroyed.
        EXPECT_EQ(count("banner_request"), 2);
        EXPECT_EQ(count("banner_destroy"), 1) << "the old banner goes before the new one is made";
        EXPECT_TRUE(all_npa("banner_request", c.npa));
    }
}

// Goes through a whole change of mind in one menu scene: accept, revoke, decline. Because the
// scene is not reloaded, the toggle keeps its state, and the second answer has to restart the
// adverts by itself.
TEST_F(ConsentMenu, RevokingStoresZeroHidesTheBannerAsksAgainAndKeepsTheToggle) {
    core::Preferences::current().set_string("NickName", "Tejedora");
    open_menu();
    ASSERT_TRUE(tap("inGameToggle"));
    ASSERT_TRUE(tap("BotonAceptar"));
    ASSERT_EQ(police(), 1);
    wait_for_adverts();
    ASSERT_TRUE(shown("HouseBanner"));
    ASSERT_EQ(menu().PanelAbierto, "PanelPricipal");

    ASSERT_TRUE(tap("BotonPrivacidad"));
    ASSERT_TRUE(shown("PanelRevoca"));
    ASSERT_TRUE(tap("revocaconcent"));
    EXPECT_EQ(police(), 0);
    EXPECT_FALSE(shown("HouseBanner"));
    // Revoking hides the banner at once, before the new answer is given.
    EXPECT_EQ(count("banner_hide"), 1);
    EXPECT_TRUE(shown("PanelPolitica"));
    EXPECT_TRUE(find("inGameToggle")->get<ui::Toggle>()->is_on()) << "the dialog does not reset the toggle";

    // A new answer takes effect at once: declining now makes the next requests non-personalised.
    ASSERT_TRUE(tap("BotonCancelar"));
    EXPECT_EQ(police(), 2);
    // The interstitial is requested after the banner, so it is the last event, and its 1 comes
    // from the new answer.
    EXPECT_EQ(ad_events().back(), "interstitial_request:1");
    EXPECT_EQ(count("banner_request"), 2);
    // The log now holds requests with both flags, so all_npa() would fail for either; the exact
    // strings are counted instead, one from before the revocation and one from after.
    const auto events = ad_events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "banner_request:1"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "banner_request:0"), 1);
    wait_for_adverts();
    EXPECT_TRUE(shown("HouseBanner"));
}

TEST_F(ConsentMenu, TheLanguageListSetsEveryLabelAndTheNextOpeningIsEnglishAgain) {
    core::Device::set_system_language("Arabic");
    open_menu();
    for (ads::Lengua l : ads::lenguas()) {
        const ads::ConcentTexts& t = ads::textos(l);
        SCOPED_TRACE(std::string(t.b_idioma));
        ASSERT_TRUE(tap("BotonIdioma"));
        ASSERT_TRUE(shown("PanelIdioma"));
        EXPECT_TRUE(shown("PanelPolitica")) << "the list opens over the consent panel";
        ASSERT_TRUE(tap("Idioma" + std::string(t.b_idioma)));
        EXPECT_FALSE(shown("PanelIdioma"));
        EXPECT_EQ(text("BotonIdiomaText"), t.b_idioma);
        EXPECT_EQ(text("Politica_titulo"), t.titulo);
        EXPECT_EQ(text("BotonAceptarText"), t.continuar);
        EXPECT_EQ(text("BotonCancelarText"), t.cancelar);
        EXPECT_EQ(text("Politica_texto3"), t.texto3);
        EXPECT_EQ(text("Politica_texto2"), t.texto2);
        EXPECT_EQ(text("Politica_texto4"), t.texto4);
        EXPECT_EQ(text("Politica_texto7"), t.texto7);
        EXPECT_EQ(text("Politica_texto8"), t.texto8);
        EXPECT_EQ(text("BotonSalirJuegoText"), t.Salir);
        EXPECT_EQ(text("BotonNoSalirText"), t.NoSalir);
    }
    EXPECT_EQ(text("Politica_titulo"), "Tilpas din oplevelse");
    EXPECT_FALSE(core::Preferences::current().has_key("Police")) << "choosing a language answers nothing";
    open_menu();
    EXPECT_EQ(text("Politica_titulo"), "Personalize Your Experience ") << "the choice is not stored";
    EXPECT_EQ(text("BotonIdiomaText"), "English");
}

TEST_F(ConsentMenu, TheDialogOpensInTheDeviceLanguageWhenItHasIt) {
    const struct { const char* device; ads::Lengua shown; } cases[] = {
        {"Spanish", ads::Lengua::espanol}, {"German", ads::Lengua::Aleman},   {"Greek", ads::Lengua::Grecia},
        {"Danish", ads::Lengua::Dinamarca}, {"English", ads::Lengua::Ingles}, {"Japanese", ads::Lengua::Ingles},
        {"Arabic", ads::Lengua::Ingles},   {"Unknown", ads::Lengua::Ingles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        core::Preferences::current().delete_key("Police");
        core::Device::set_system_language(c.device);
        open_menu();
        ASSERT_TRUE(shown("PanelPolitica"));
        const ads::ConcentTexts& t = ads::textos(c.shown);
        EXPECT_EQ(text("Politica_titulo"), t.titulo);
        EXPECT_EQ(text("BotonIdiomaText"), t.b_idioma);
        EXPECT_EQ(text("BotonAceptarText"), t.continuar);
        // The list still lets the player pick another.
        ASSERT_TRUE(tap("BotonIdioma"));
        ASSERT_TRUE(tap("IdiomaPolish"));
        EXPECT_EQ(text("Politica_titulo"), ads::textos(ads::Lengua::polonia).titulo);
    }
}

TEST_F(ConsentMenu, TheExitQuestionGoesBackOrQuits) {
    open_menu();
    // German is chosen first, so that the exit question is seen to follow the language and not
    // just the English default.
    ASSERT_TRUE(tap("BotonIdioma"));
    ASSERT_TRUE(tap("IdiomaGerman"));
    ASSERT_TRUE(tap("SalirPolitica"));
    EXPECT_TRUE(shown("Panelsalir"));
    EXPECT_FALSE(shown("PanelPolitica"));
    EXPECT_FALSE(shown("PanelIdioma"));
    EXPECT_EQ(text("Politica_texto7"), "Beenden Sie die Anwendung?");
    ASSERT_TRUE(tap("BotonNoSalir"));
    EXPECT_FALSE(shown("Panelsalir"));
    // Going back returns to the consent panel, because the question of consent is still open.
    EXPECT_TRUE(shown("PanelPolitica"));
    EXPECT_FALSE(core::Device::quit_called());
    ASSERT_TRUE(tap("SalirPolitica"));
    ASSERT_TRUE(tap("BotonSalirJuego"));
    // The device only records the request to quit, so the test can go on and check that leaving
    // stored no answer.
    EXPECT_TRUE(core::Device::quit_called());
    EXPECT_FALSE(core::Preferences::current().has_key("Police"));
}

TEST_F(ConsentMenu, ThePolicyLinksOpenTheirAddresses) {
    core::Config::current().set("privacy_url", "https://policy.example/game");
    core::Config::current().set("ad_policy_url", "https://policy.example/partners");
    open_menu();
    ASSERT_TRUE(tap("EnlacePolitica"));
    ASSERT_TRUE(tap("EnlaceSocios"));
    // The addresses are recorded in the order of the taps, so swapped links would fail here too.
    EXPECT_EQ(core::Device::opened_urls(),
              (std::vector<std::string>{"https://policy.example/game", "https://policy.example/partners"}));
    // Reading a policy is no answer: the dialog stays open behind the link.
    EXPECT_TRUE(shown("PanelPolitica"));
}
