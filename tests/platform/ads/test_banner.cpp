// The banner's life cycle in the house layer: a load that completes later, show and hide,
// replacement, failure, destruction, and a banner that outlives scene loads.
#include "platform/ads/advert_fixture.h"
#include "platform/ads/banner_view.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

using namespace aranea;
using advert::AdRequest;
using advert::BannerView;

namespace {

// Takes a BannerView from load to destruction in the house layer, stepping time so that the moment
// a load finishes is known. A load logs its request at once and completes from the frame loop
// after the latency; show is a separate wish that may come earlier, and HouseBanner is drawn only
// when both are fulfilled. Listener callbacks count the outcomes, and the event log gives their
// order and consent. That consent starts here: with true the request carries npa and its events
// end in ":1", otherwise the extra is left out and they end in ":0".
AdRequest npa_request(bool npa) {
    AdRequest::Builder b;
    b.add_keyword("games");
    if (npa) b.add_extra("npa", "1");
    return b.build();
}

// Adds nothing to AdvertTest, but googletest names a suite after its fixture class, so these tests
// run and report as Banner.
class Banner : public test::AdvertTest {};

}  // namespace

TEST_F(Banner, LoadCompletesOnlyAfterTheLatencyAndShowsAtTheBottomOnceLoaded) {
    start_layer();
    int loaded = 0, failed = 0;
    BannerView banner(*world, "unit-b", advert::AdSize::standard(), advert::AdPosition::bottom);
    // The counters are declared before the banner and therefore outlive it, which keeps the
    // captured references valid while it can still call back.
    banner.listener().loaded = [&] { ++loaded; };
    banner.listener().failed_to_load = [&](const std::string&) { ++failed; };
    banner.load(npa_request(false));
    banner.show();
    // The wish to show is recorded at once, while on_screen has to wait for the advert itself.
    EXPECT_TRUE(banner.is_shown());
    EXPECT_FALSE(banner.is_loaded());
    EXPECT_FALSE(banner.on_screen());
    // Just short of the latency: still loading, nothing drawn.
    run(advert::AdvertTunables::load_latency - 0.1f);
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(shown("HouseBanner"));
    // This moves the clock from 0.1 s before the latency to 0.1 s after it, several frames clear
    // on either side.
    run(0.2f);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(banner.on_screen());
    ASSERT_TRUE(shown("HouseBanner"));
    run(2.0f);
    EXPECT_EQ(loaded, 1) << "one completion per load";

    // At the bottom of the screen, centred, and showing a game's picture.
    world->system<ui::UiSystem>()->layout();
    // Screen y counts up from the bottom edge, so a bottom banner starts at 0; 400 is half the
    // screen width of 800.
    auto r = find("HouseBanner")->get<ui::RectTransform>()->screen_rect();
    EXPECT_NEAR(r.y, 0.0f, 0.5f);
    EXPECT_NEAR(r.x + r.width / 2, 400.0f, 0.5f);
    EXPECT_GT(r.width, 200.0f);
    EXPECT_NE(find("BannerPicture")->get<ui::Image>()->sprite, nullptr);

    banner.hide();
    tick();
    EXPECT_FALSE(shown("HouseBanner"));
    EXPECT_TRUE(banner.is_loaded()) << "hiding keeps the advert";
    banner.show();
    tick();
    EXPECT_TRUE(shown("HouseBanner"));
    // The first banner_show stands before banner_loaded because the call is logged, not the
    // drawing. Hiding and showing again adds no second request.
    EXPECT_EQ(ad_events(), (std::vector<std::string>{"banner_request:0", "banner_show:0", "banner_loaded:0",
                                                     "banner_hide:0", "banner_show:0"}));
}

TEST_F(Banner, EachLoadCarriesItsRequestsConsentAndANewLoadReplacesTheOneInFlight) {
    start_layer();
    int loaded = 0;
    BannerView banner(*world, "unit-b", advert::AdSize::standard(), advert::AdPosition::bottom);
    banner.listener().loaded = [&] { ++loaded; };
    banner.load(npa_request(false));
    // With L as the latency, the second load starts at L/2. At L + 0.05 s the first would have
    // finished, yet nothing is counted; the second is due at 1.5 L and is found complete at 1.5 L
    // + 0.05 s.
    run(advert::AdvertTunables::load_latency / 2);
    banner.load(npa_request(true));
    run(advert::AdvertTunables::load_latency / 2 + 0.05f);
    EXPECT_EQ(loaded, 0) << "the first load was replaced: its completion time no longer counts";
    run(advert::AdvertTunables::load_latency / 2);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(banner.non_personalised());
    // The replaced request leaves no loaded or failed event behind.
    EXPECT_EQ(ad_events(), (std::vector<std::string>{"banner_request:0", "banner_request:1", "banner_loaded:1"}));
}

TEST_F(Banner, LoadsFailWithTheirReasonWithoutLayerUnitOrInventory) {
    struct Case { const char* name; bool init; bool inventory; std::string unit; std::string why; };
    // Each row takes away one precondition and keeps the other two, so the reported reason can
    // only come from that one.
    const Case cases[] = {
        {"not initialised", false, true, "unit", "not initialised"},
        {"no unit", true, true, "", "no ad unit"},
        {"no inventory", true, false, "unit", "no inventory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is restarted by hand because a layer initialised for one case must not carry
        // over to the next. The new set-up also opens a new log, which is why each case expects
        // exactly one banner_failed.
        TearDown();
        SetUp();
        if (c.init) {
            ASSERT_TRUE(advert::AdvertLayer::initialize(*world, "app"));
        }
        if (c.inventory) advert::AdvertLayer::set_inventory(*world, games);
        std::string why;
        int loaded = 0;
        BannerView banner(*world, c.unit, advert::AdSize::standard(), advert::AdPosition::bottom);
        banner.listener().loaded = [&] { ++loaded; };
        banner.listener().failed_to_load = [&](const std::string& w) { why = w; };
        banner.load(AdRequest::Builder().build());
        banner.show();
        // The wait covers a whole load, so the checks hold whether the failure is reported at once
        // or from the frame loop.
        run(advert::AdvertTunables::load_latency + 0.1f);
        EXPECT_NE(why.find(c.why), std::string::npos) << "reason: " << why;
        EXPECT_EQ(loaded, 0);
        EXPECT_FALSE(banner.on_screen());
        EXPECT_FALSE(shown("HouseBanner"));
        EXPECT_EQ(count("banner_failed"), 1);
    }
    // An empty application identifier does not start the layer.
    TearDown();
    SetUp();
    EXPECT_FALSE(advert::AdvertLayer::initialize(*world, ""));
    EXPECT_FALSE(advert::AdvertLayer::initialized(*world));
}

TEST_F(Banner, DestroyTakesItOffForGoodAndLaterCallsDoNothing) {
    start_layer();
    BannerView banner(*world, "unit-b", advert::AdSize::standard(), advert::AdPosition::bottom);
    banner.load(npa_request(true));
    banner.show();
    run(advert::AdvertTunables::load_latency + 0.1f);
    ASSERT_TRUE(shown("HouseBanner"));
    banner.destroy();
    tick();
    EXPECT_FALSE(shown("HouseBanner"));
    EXPECT_TRUE(banner.is_destroyed());
    // The events are copied after destroy, so anything the later calls logged would show up as a
    // difference.
    const auto before = ad_events();
    banner.show();
    banner.hide();
    banner.load(npa_request(false));
    banner.destroy();
    run(advert::AdvertTunables::load_latency + 0.1f);
    EXPECT_FALSE(shown("HouseBanner"));
    EXPECT_FALSE(banner.is_loaded());
    EXPECT_EQ(ad_events(), before) << "a destroyed banner makes no more requests or shows";
    // The destroy event still carries the consent of the last request, and the second destroy adds
    // no event.
    EXPECT_EQ(before.back(), "banner_destroy:1");
}

TEST_F(Banner, TheLastShownBannerHoldsTheScreenAndATopBannerSitsAtTheTop) {
    start_layer();
    BannerView a(*world, "a", advert::AdSize::standard(), advert::AdPosition::bottom);
    BannerView b(*world, "b", {300, 40}, advert::AdPosition::top);
    a.load(npa_request(false));
    b.load(npa_request(false));
    a.show();
    // Both loads finish within the same run, so the order of the show calls decides which banner
    // is drawn.
    b.show();
    run(advert::AdvertTunables::load_latency + 0.1f);
    world->system<ui::UiSystem>()->layout();
    auto r = find("HouseBanner")->get<ui::RectTransform>()->screen_rect();
    // The top edge is y plus height, which has to meet the screen height of 480.
    EXPECT_NEAR(r.y + r.height, 480.0f, 0.5f) << "b was shown last and sits at the top";
    // The wish to show a is still standing, so it returns without another show or load.
    b.hide();
    tick();
    world->system<ui::UiSystem>()->layout();
    r = find("HouseBanner")->get<ui::RectTransform>()->screen_rect();
    EXPECT_NEAR(r.y, 0.0f, 0.5f) << "with b hidden, a comes back at the bottom";
}

TEST_F(Banner, ATapOnTheBannerOpensTheStorePageOfItsGame) {
    start_layer();
    int leaving = 0;
    BannerView banner(*world, "unit-b", advert::AdSize::standard(), advert::AdPosition::bottom);
    banner.listener().leaving_application = [&] { ++leaving; };
    banner.load(npa_request(false));
    banner.show();
    run(advert::AdvertTunables::load_latency + 0.1f);
    ASSERT_TRUE(tap("HouseBanner"));
    // The list of opened addresses belongs to the device, which the fixture resets, so it holds
    // only this test's taps.
    ASSERT_EQ(core::Device::opened_urls().size(), 1u);
    EXPECT_EQ(core::Device::opened_urls()[0], games[0].url) << "the first load promotes the first game";
    EXPECT_EQ(leaving, 1);
    // The next load promotes the next game.
    banner.load(npa_request(false));
    // The banner is still shown, so the new advert appears without another show. Each load moves
    // one game on: games[0] first, then games[1].
    run(advert::AdvertTunables::load_latency + 0.1f);
    ASSERT_TRUE(tap("HouseBanner"));
    ASSERT_EQ(core::Device::opened_urls().size(), 2u);
    EXPECT_EQ(core::Device::opened_urls()[1], games[1].url);
}

TEST_F(Banner, OutlivesSceneLoadsAndItsHandleOutlivesTheWorld) {
    start_layer();
    auto banner = std::make_unique<BannerView>(*world, "unit-b", advert::AdSize::standard(), advert::AdPosition::bottom);
    banner->load(npa_request(false));
    banner->show();
    // No frame has run since the load began, so it is still pending when the scene changes and has
    // to complete in scene B.
    ASSERT_TRUE(world->scenes().load_now("B"));
    run(advert::AdvertTunables::load_latency + 0.1f);
    EXPECT_TRUE(banner->on_screen()) << "the load finished in the next scene";
    EXPECT_TRUE(shown("HouseBanner"));
    ASSERT_TRUE(world->scenes().load_now("A"));
    tick();
    EXPECT_TRUE(shown("HouseBanner"));
    // The world is destroyed first, so the calls below, and the handle's own destructor at the
    // end, run without one.
    world.reset();
    banner->show();
    banner->destroy();   // the world is gone: nothing to draw, nothing to crash on
    EXPECT_TRUE(banner->is_destroyed());
}

TEST_F(Banner, AHandlerMayDestroyItsOwnBanner) {
    start_layer();
    auto banner = std::make_unique<BannerView>(*world, "unit-b", advert::AdSize::standard(), advert::AdPosition::bottom);
    // The reset destroys the view together with the callback that is running. The code that calls
    // the listener must therefore not touch the banner afterwards, and the lambda must not use its
    // capture after this statement.
    banner->listener().loaded = [&] { banner.reset(); };
    banner->load(npa_request(false));
    banner->show();
    run(advert::AdvertTunables::load_latency + 0.1f);
    EXPECT_EQ(banner, nullptr);
    EXPECT_FALSE(shown("HouseBanner"));
}
