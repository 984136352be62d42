// The single-player zone menu's third choice shows the interstitial loaded in the menu, and
// the match hides and shows the banner through the same controller.
#include "ads/ads_fixture.h"
#include "match/nueva_arana1.h"
#include "platform/core/preferences.h"

using namespace aranea;

namespace {

class ZoneInterstitial : public test::AdsScene {
protected:
    // From the menu (consent given, adverts loaded) into the single-player scene.
    void into_local() {
        core::Preferences::current().set_int("Police", 2);
        core::Preferences::current().set_string("NickName", "Tejedora");
        open_menu();
        wait_for_adverts();
        ASSERT_TRUE(shown("HouseBanner"));
        ASSERT_TRUE(world_->scenes().load_now("Local"));
        tick(2);
    }
    // A choice of the locked zone 2 (a fresh player has no expert score in zone 1) and back.
    void choose_locked_zone() {
        ASSERT_TRUE(tap("Campo02"));
        if (!shown("PanelNoActivo")) return;
        ASSERT_TRUE(tap("SalirNoActivo"));
    }
};

}  // namespace

TEST_F(ZoneInterstitial, TheThirdZoneChoiceShowsTheInterstitialInsteadOfAZone) {
    into_local();
    ASSERT_NE(ads::Anuncios::mybanner, nullptr);
    ASSERT_TRUE(ads::Anuncios::mybanner->interstitial()->is_loaded()) << "the menu's interstitial survived the load";
    choose_locked_zone();
    choose_locked_zone();
    EXPECT_EQ(count("interstitial_show"), 0);
    ASSERT_TRUE(tap("Campo02"));
    EXPECT_FALSE(shown("PanelNoActivo")) << "the third choice opens no zone and no notice";
    ASSERT_TRUE(shown("HouseInterstitial"));
    EXPECT_TRUE(all_npa("interstitial_show", true)) << "loaded with the declined consent";
    EXPECT_EQ(match::NuevaArana1::num_click2, 0);
    ASSERT_TRUE(tap("CloseAdvert"));
    EXPECT_FALSE(shown("HouseInterstitial"));
    EXPECT_EQ(count("interstitial_close"), 1);

    // The player presses again: zone 1 starts, and play hides the banner.
    ASSERT_TRUE(tap("Level1"));
    ASSERT_TRUE(tap("Campo01"));
    run(1.5f);
    EXPECT_FALSE(shown("HouseBanner"));
    EXPECT_GE(count("banner_hide"), 1);
    EXPECT_EQ(count("interstitial_show"), 1);
    EXPECT_EQ(match::NuevaArana1::num_click2, 1) << "the zone that started counts as the first choice after the advert";
}
