/*
 * Forwards the menu's and the match's advert calls to the one Anuncios controller, and installs
 * these forwarders and the consent dialog's builder in the game. Every forwarded call looks the
 * controller up afresh through Anuncios::mybanner, so the forwarders can be installed before a
 * scene has created it.
 */
#include "ads/game_adverts.h"

#include <memory>
#include <string>

#include "ads/anuncios.h"
#include "ads/concent_dialog.h"
#include "frontend/advert_calls.h"
#include "frontend/consent_step.h"
#include "match/advert_hook.h"
#include "platform/core/config.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/world.h"

namespace aranea::ads {
namespace {

// The result may be null, after a warning that names the call, so callers test it before use.
Anuncios* controller(const char* what) {
    if (!Anuncios::mybanner) core::log_warning("adverts", std::string(what) + " asked with no advert controller");
    return Anuncios::mybanner;
}

// The menu's calls: starting, the entry counter's interstitial, the revocation's banner hide.
class MenuAdverts : public frontend::AdvertCalls {
public:
    void start(bool) override {
        // Counted before the lookup, so the number tells how often a start was asked for, even
        // with no controller.
        ++starts;
        if (Anuncios* a = controller("adverts start")) a->IniciaAnuncios();
    }
    void show_interstitial() override {
        ++interstitials;
        if (Anuncios* a = controller("interstitial")) a->ShowInterstitial();
    }
    void hide_banner() override {
        ++banner_hides;
        if (Anuncios* a = controller("banner hide")) a->HideBanner();
    }
};

// The match directors' calls: the zone menu's interstitial, the banner around play.
class MatchAdverts : public match::AdvertHook {
public:
    void show_interstitial() override {
        ++interstitials_;
        if (Anuncios* a = controller("interstitial")) a->ShowInterstitial();
    }
    void show_banner() override {
        if (Anuncios* a = controller("banner show")) a->ShowBanner();
    }
    void hide_banner() override {
        if (Anuncios* a = controller("banner hide")) a->HideBanner();
    }
};

}  // namespace

void build_ads_objects(core::SceneBuild& b) {
    const core::Config& config = core::Config::current();
    auto* ads = b.world().create("Anuncios")->add<Anuncios>();
    ads->app_id = config.get("ad_app_id");
    ads->banner_unit = config.get("ad_banner_id");
    ads->interstitial_unit = config.get("ad_interstitial_id");
    // Icon files count from 0 but store keys from 1: i = 1 pairs game_icon_0.png with store_url_1.
    for (int i = 1; i <= advert::AdvertTunables::max_games; ++i)
        ads->juegos.push_back({"art/icons/game_icon_" + std::to_string(i - 1) + ".png",
                               config.get("store_url_" + std::to_string(i))});
}

void connect_game_adverts() {
    frontend::AdvertCalls::install(std::make_shared<MenuAdverts>());
    match::AdvertHook::set(std::make_shared<MatchAdverts>());
    frontend::ConsentStep::install([](core::World& w, core::Object* privacidad, core::Object* canvas) {
        build_concent(w, privacidad, canvas);
    });
}

// Clears the same three hooks that connect_game_adverts fills; a hook added there needs its reset
// here.
void disconnect_game_adverts() {
    frontend::AdvertCalls::install(nullptr);
    match::AdvertHook::set(nullptr);
    frontend::ConsentStep::install(nullptr);
}

}  // namespace aranea::ads
