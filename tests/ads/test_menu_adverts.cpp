// The advert controller seen from the menu: the entry counter's interstitial, the
// interstitial spent for the visit, no adverts offline, banner calls without a banner.
#include "ads/ads_fixture.h"
#include "frame/check_internet.h"
#include "frontend/inicio.h"
#include "platform/core/preferences.h"

using namespace aranea;

namespace {

class MenuAdverts : public test::AdsScene {
protected:
    void SetUp() override {
        AdsScene::SetUp();
        core::Preferences::current().set_int("Police", 1);
        core::Preferences::current().set_string("NickName", "Tejedora");
    }
    // One entry into the records screen and back to the main panel.
    void enter_records() {
        ASSERT_TRUE(tap("BotonRecord"));
        ASSERT_TRUE(shown("Panelrecord"));
        if (shown("HouseInterstitial")) return;  // the advert covers the screen until closed
        ASSERT_TRUE(tap("SalirRecord"));
    }
};

class OfflineMenuAdverts : public test::OfflineAdsScene {};

}  // namespace

TEST_F(MenuAdverts, TheThirdEntryShowsTheInterstitialAndTheNextThirdFindsItSpent) {
    open_menu();
    wait_for_adverts();
    ASSERT_TRUE(ads::Anuncios::mybanner->interstitial()->is_loaded());
    enter_records();
    enter_records();
    EXPECT_FALSE(shown("HouseInterstitial")) << "the first two entries show nothing";
    EXPECT_EQ(count("interstitial_show"), 0);
    enter_records();
    ASSERT_TRUE(shown("HouseInterstitial")) << "the third entry asks for the interstitial";
    EXPECT_EQ(count("interstitial_show"), 1);
    // The close button gives the screen back to the records panel.
    ASSERT_TRUE(tap("CloseAdvert"));
    EXPECT_FALSE(shown("HouseInterstitial"));
    EXPECT_EQ(count("interstitial_close"), 1);
    EXPECT_TRUE(shown("Panelrecord"));
    ASSERT_TRUE(tap("SalirRecord"));
    for (int i = 0; i < 3; ++i) enter_records();
    EXPECT_FALSE(shown("HouseInterstitial")) << "the interstitial is not reloaded within the visit";
    EXPECT_EQ(count("interstitial_show"), 1);
    EXPECT_EQ(count("interstitial_request"), 1);

    // The next visit of the menu loads a new one.
    open_menu();
    wait_for_adverts();
    for (int i = 0; i < 3; ++i) enter_records();
    EXPECT_TRUE(shown("HouseInterstitial"));
    EXPECT_EQ(count("interstitial_show"), 2);
}

TEST_F(MenuAdverts, AnInterstitialAskedBeforeItsLoadCompletedIsLost) {
    open_menu();
    frontend::Inicio::partida = 3;   // the next entry is a third one
    enter_records();
    EXPECT_FALSE(shown("HouseInterstitial")) << "still loading: nothing to show";
    wait_for_adverts();
    EXPECT_FALSE(shown("HouseInterstitial")) << "a completed load does not show by itself";
    EXPECT_EQ(count("interstitial_show"), 0);
}

TEST_F(MenuAdverts, TheAdvertsPersistAcrossSceneLoadsWithOneController) {
    open_menu();
    wait_for_adverts();
    ads::Anuncios* first = ads::Anuncios::mybanner;
    ASSERT_NE(first, nullptr);
    open_menu();
    EXPECT_EQ(ads::Anuncios::mybanner, first) << "the copy in the reloaded scene removed itself";
    int controllers = 0;
    for (auto& o : world_->objects())
        if (o->name() == "Anuncios" && o->is_live() && !o->is_destroy_pending()) ++controllers;
    EXPECT_EQ(controllers, 1);
}

TEST_F(OfflineMenuAdverts, OfflineAtTheOpeningNoAdvertIsRequestedAllVisit) {
    core::Preferences::current().set_int("Police", 1);
    open_menu();
    EXPECT_EQ(find("Menu")->get<frontend::Inicio>()->PanelAbierto, "PanelnoInternet")
        << "the menu goes on all the same";
    wait_for_adverts();
    EXPECT_TRUE(ad_events().empty());
    ASSERT_NE(ads::Anuncios::mybanner, nullptr);
    EXPECT_EQ(ads::Anuncios::mybanner->bannerView(), nullptr);
    // The connection returning within the visit brings no interstitial and no banner.
    frame::CheckInternet::HayInternet->siinternet = true;
    ads::Anuncios::mybanner->ShowInterstitial();
    ads::Anuncios::mybanner->ShowBanner();
    ads::Anuncios::mybanner->HideBanner();
    tick();
    EXPECT_FALSE(shown("HouseInterstitial"));
    EXPECT_FALSE(shown("HouseBanner"));
    EXPECT_TRUE(ad_events().empty());
}

TEST_F(OfflineMenuAdverts, ADeclineOfflineStoresTheAnswerButRequestsNothing) {
    open_menu();
    ASSERT_TRUE(shown("PanelPolitica"));
    ASSERT_TRUE(tap("BotonCancelar"));
    EXPECT_EQ(core::Preferences::current().get_int("Police"), 2);
    wait_for_adverts();
    EXPECT_EQ(count("banner_request"), 0);
    EXPECT_EQ(count("interstitial_request"), 0);
}
