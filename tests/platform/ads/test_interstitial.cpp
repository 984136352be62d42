// The interstitial's life cycle in the house layer: load later, show once over everything,
// the close button, a tap on a promoted game, reload.
#include "platform/ads/advert_fixture.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

using namespace aranea;
using advert::AdRequest;
using advert::InterstitialAd;

namespace {

// Follows an InterstitialAd through its stages: loading, available, showing and spent. Only an
// available advert opens, opening uses it up, and another load is needed before it can open again.
// Heard counts the listener callbacks while the event log records the same stages with their
// consent, so a stage can be checked from both sides. On screen the advert is a set of named
// objects, HouseInterstitial, CloseAdvert and the numbered game buttons, which the tests look up
// and tap.
class Interstitial : public test::AdvertTest {
protected:
    struct Heard { int loaded = 0, failed = 0, opening = 0, closed = 0, leaving = 0; };
    // The callbacks hold the fixture, which outlives adverts local to a test body. Several adverts
    // would add to the same counts, so a test that must tell two apart listens to only one.
    void listen(InterstitialAd& ad) {
        ad.listener().loaded = [this] { ++heard.loaded; };
        ad.listener().failed_to_load = [this](const std::string&) { ++heard.failed; };
        ad.listener().opening = [this] { ++heard.opening; };
        ad.listener().closed = [this] { ++heard.closed; };
        ad.listener().leaving_application = [this] { ++heard.leaving; };
    }
    // A scene button under the advert, to see whether presses get through.
    core::Object* scene_button(int& presses) {
        core::Object* c = world->create("SceneCanvas");
        c->add<ui::Canvas>();
        c->add<ui::RectTransform>();
        core::Object* b = world->create("SceneButton", c);
        // Stretched over its whole canvas, the button lies under an advert that covers the screen,
        // wherever it is tapped.
        b->add<ui::RectTransform>()->set_stretch();
        b->add<ui::Image>();
        // The counter is captured by reference, so the caller's variable must live as long as the
        // button can be pressed.
        b->add<ui::Button>([&presses] { ++presses; });
        return b;
    }
    Heard heard;
};

}  // namespace

TEST_F(Interstitial, ShowsOnlyOnceLoadedCoversTheScreenAndTheCloseButtonSpendsIt) {
    start_layer();
    int presses = 0;
    scene_button(presses);
    InterstitialAd ad(*world, "unit-i");
    listen(ad);
    ad.load(AdRequest::Builder().add_extra("npa", "1").build());
    ad.show();   // not loaded yet: nothing
    tick();
    EXPECT_FALSE(ad.is_showing());
    EXPECT_FALSE(shown("HouseInterstitial"));
    run(advert::AdvertTunables::load_latency - 0.1f);
    EXPECT_FALSE(ad.is_loaded());
    // The early show is not remembered, unlike a banner's: once loaded, the advert stays available
    // until show is called again.
    run(0.2f);
    ASSERT_TRUE(ad.is_loaded());
    EXPECT_EQ(heard.loaded, 1);

    ad.show();
    tick();
    EXPECT_TRUE(ad.is_showing());
    EXPECT_FALSE(ad.is_loaded()) << "a shown interstitial is no longer available";
    EXPECT_EQ(heard.opening, 1);
    ASSERT_TRUE(shown("HouseInterstitial"));
    // All eight games are on it.
    for (int i = 1; i <= 8; ++i) {
        core::Object* g = find("Game" + std::to_string(i));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->active_in_hierarchy());
        EXPECT_NE(g->get<ui::Image>()->sprite, nullptr);
    }
    // It takes the presses meant for the scene under it.
    EXPECT_FALSE(tap("SceneButton"));
    EXPECT_EQ(presses, 0);

    ASSERT_TRUE(tap("CloseAdvert"));
    EXPECT_FALSE(ad.is_showing());
    EXPECT_FALSE(shown("HouseInterstitial"));
    EXPECT_EQ(heard.closed, 1);
    // The same tap now lands, which proves that the advert was what blocked it before.
    EXPECT_TRUE(tap("SceneButton"));
    EXPECT_EQ(presses, 1);

    // Spent: another show does nothing until a new load.
    ad.show();
    tick();
    EXPECT_FALSE(shown("HouseInterstitial"));
    EXPECT_EQ(heard.opening, 1);
    // This request has no npa extra, so the second round of events ends in ":0" where the first
    // ended in ":1".
    ad.load(AdRequest::Builder().build());
    run(advert::AdvertTunables::load_latency + 0.1f);
    ad.show();
    tick();
    EXPECT_TRUE(shown("HouseInterstitial"));
    EXPECT_EQ(heard.opening, 2);
    // Neither the show before loading nor the one after closing appears here: a show that opens
    // nothing is not logged.
    EXPECT_EQ(ad_events(), (std::vector<std::string>{"interstitial_request:1", "interstitial_loaded:1",
                                                     "interstitial_show:1", "interstitial_close:1",
                                                     "interstitial_request:0", "interstitial_loaded:0",
                                                     "interstitial_show:0"}));
}

TEST_F(Interstitial, ATapOnAGameOpensItsStorePageAndTheAdvertStays) {
    start_layer();
    InterstitialAd ad(*world, "unit-i");
    listen(ad);
    ad.load(AdRequest::Builder().build());
    run(advert::AdvertTunables::load_latency + 0.1f);
    ad.show();
    tick();
    // Buttons count from 1 and the inventory from 0, so Game3 must open games[2] and Game8
    // games[7]. The advert stays open, so the second tap needs no new show.
    for (int i : {3, 8}) {
        ASSERT_TRUE(tap("Game" + std::to_string(i)));
        ASSERT_FALSE(core::Device::opened_urls().empty());
        EXPECT_EQ(core::Device::opened_urls().back(), games[size_t(i - 1)].url);
    }
    EXPECT_EQ(heard.leaving, 2);
    EXPECT_TRUE(ad.is_showing());
    EXPECT_EQ(count("interstitial_click"), 2);
}

TEST_F(Interstitial, AShortInventoryShowsOnlyItsGames) {
    ASSERT_TRUE(advert::AdvertLayer::initialize(*world, "app"));
    // Only three games are given, so five of the eight button numbers have nothing to promote.
    advert::AdvertLayer::set_inventory(*world, {games[0], games[1], games[2]});
    InterstitialAd ad(*world, "unit-i");
    ad.load(AdRequest::Builder().build());
    run(advert::AdvertTunables::load_latency + 0.1f);
    ad.show();
    tick();
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(shown("Game" + std::to_string(i)), i <= 3) << "game button " << i;
}

TEST_F(Interstitial, DestroyWhileOnScreenTakesItAwayAndASecondCannotOpenOverTheFirst) {
    start_layer();
    InterstitialAd first(*world, "one"), second(*world, "two");
    // Only the second advert is listened to, so the single opening counted at the end is its own,
    // and its refused show made no callback.
    listen(second);
    first.load(AdRequest::Builder().build());
    second.load(AdRequest::Builder().build());
    run(advert::AdvertTunables::load_latency + 0.1f);
    first.show();
    second.show();
    tick();
    EXPECT_TRUE(first.is_showing());
    EXPECT_FALSE(second.is_showing()) << "one interstitial at a time";
    // Being refused does not spend the advert, so it can open later without another load.
    EXPECT_TRUE(second.is_loaded());
    first.destroy();
    tick();
    EXPECT_FALSE(shown("HouseInterstitial"));
    second.show();
    tick();
    EXPECT_TRUE(shown("HouseInterstitial"));
    EXPECT_EQ(heard.opening, 1);
}

TEST_F(Interstitial, LatencyIsAdjustableAndZeroCompletesOnTheNextFrame) {
    start_layer();
    // Zero takes away the waiting time but not the frame: load itself never completes the advert,
    // so callers can rely on the callback coming later.
    advert::AdvertLayer::set_load_latency(*world, 0);
    InterstitialAd ad(*world, "unit-i");
    ad.load(AdRequest::Builder().build());
    EXPECT_FALSE(ad.is_loaded()) << "even without latency the completion comes from the frame loop";
    tick();
    EXPECT_TRUE(ad.is_loaded());
    // The new latency applies to the load started after it: 2.5 s falls short of 3 s, and 3.1 s in
    // total is past it.
    advert::AdvertLayer::set_load_latency(*world, 3.0f);
    ad.load(AdRequest::Builder().build());
    run(2.5f);
    // The advert loaded earlier was never shown, yet starting another load makes it unavailable
    // until the new one completes.
    EXPECT_FALSE(ad.is_loaded());
    run(0.6f);
    EXPECT_TRUE(ad.is_loaded());
}
