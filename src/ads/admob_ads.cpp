/*
 * Runs one banner and one interstitial through the advert layer. IniciaAdmob() is the way in: when
 * online, it starts the layer if needed, reads the stored consent into swAdmob, then builds and
 * loads both adverts, whose requests peticion() picks by that flag. ShowBanner(), HideBanner() and
 * ShowInterstitial() act on what those requests made and do nothing while there is no advert.
 */
#include "ads/admob_ads.h"

#include "frame/check_internet.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/preferences.h"
#include "platform/core/singleton.h"
#include "platform/core/world.h"

namespace aranea::ads {
namespace {

// Counts as offline while no CheckInternet instance is set.
bool en_linea() { return frame::CheckInternet::HayInternet && frame::CheckInternet::HayInternet->siinternet; }

advert::AdRequest::Builder comun() {
    advert::AdRequest::Builder b;
    b.add_keyword("games")
        .set_gender(advert::Gender::unknown)
        .set_birthday({1980, 1, 1})
        .tag_for_child_directed_treatment(false);
    return b;
}

// The handlers are registered but do nothing: a failed load is neither retried nor reported.
void sin_efecto(advert::AdListener& l) {
    l.loaded = [] {};
    l.failed_to_load = [](const std::string&) {};
    l.opening = [] {};
    l.closed = [] {};
    l.leaving_application = [] {};
}

}  // namespace

AdmobAds::AdmobAds(const AdmobAds& o)
    : core::ComponentOf<AdmobAds>(o),
      app_id(o.app_id),
      banner_unit(o.banner_unit),
      interstitial_unit(o.interstitial_unit),
      juegos(o.juegos) {}

AdmobAds::~AdmobAds() {
    core::release_instance(mybanner, *this);
}

void AdmobAds::awake() {
    core::become_instance(mybanner, *this);
}

void AdmobAds::start() {
    if (mybanner == this) iniciar_capa();
}

void AdmobAds::iniciar_capa() {
    if (capa_iniciada_) return;
    // Set before the attempt, so a layer that fails to start is logged once and not tried again by
    // this instance.
    capa_iniciada_ = true;
    advert::AdvertLayer::set_inventory(world(), juegos);
    if (auto s = advert::AdvertLayer::initialize(world(), app_id); !s)
        core::log_warning("adverts", "advert layer not started: " + s.why());
}

void AdmobAds::on_disable() { destroyAd(); }

void AdmobAds::on_destroy() {
    destroyAd();
    // on_disable() drops just the banner; the interstitial is kept until here.
    interstitial_.reset();
    core::release_instance(mybanner, *this);
}

advert::AdRequest AdmobAds::AdRequest_Personalizado() { return comun().build(); }

advert::AdRequest AdmobAds::AdRequest_NoPersonalizado() { return comun().add_extra("npa", "1").build(); }

advert::AdRequest AdmobAds::peticion() const { return swAdmob ? AdRequest_NoPersonalizado() : AdRequest_Personalizado(); }

void AdmobAds::IniciaAdmob() {
    if (!en_linea()) return;
    iniciar_capa();  // a call before the first frame still finds the layer started
    // Must come before the two requests, which read swAdmob: a stored 2 sends npa = 1, any other
    // value the personalised request.
    swAdmob = core::Preferences::current().get_int("Police") == 2;
    destroyAd();
    RequestBanner();
    // RequestBanner() has just set bannerView_, so no null test is needed.
    bannerView_->show();
    RequestInterstitial();
}

void AdmobAds::RequestBanner() {
    if (bannerView_) bannerView_->destroy();
    bannerView_ = std::make_unique<advert::BannerView>(world(), banner_unit, advert::AdSize::standard(),
                                                       advert::AdPosition::bottom);
    sin_efecto(bannerView_->listener());
    bannerView_->load(peticion());
}

void AdmobAds::RequestInterstitial() {
    if (interstitial_) interstitial_->destroy();
    interstitial_ = std::make_unique<advert::InterstitialAd>(world(), interstitial_unit);
    sin_efecto(interstitial_->listener());
    interstitial_->load(peticion());
}

void AdmobAds::ShowBanner() {
    if (bannerView_) bannerView_->show();
}

void AdmobAds::HideBanner() {
    if (bannerView_) bannerView_->hide();
}

void AdmobAds::ShowInterstitial() {
    // An interstitial still loading is skipped, and this call leaves nothing behind to show it
    // once loading ends.
    if (en_linea() && interstitial_ && interstitial_->is_loaded()) interstitial_->show();
}

void AdmobAds::destroyAd() {
    // on_disable() and on_destroy() both come here; resetting the pointer makes a second call
    // return at once and turns ShowBanner() and HideBanner() into no-ops.
    if (!bannerView_) return;
    bannerView_->hide();
    bannerView_->destroy();
    bannerView_.reset();
}

}  // namespace aranea::ads
