/*
 * Owns a bottom banner and an interstitial and asks for them with requests that follow the stored
 * consent. Control runs from IniciaAnuncios() to iniciar_capa(), then through RequestBanner() and
 * RequestInterstitial(), which both take their request from peticion(). The banner goes when the
 * component is disabled, while the interstitial lives until it is replaced or the component is
 * destroyed. Without a connection no advert is requested.
 */
#include "ads/anuncios.h"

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

bool en_linea() { return frame::CheckInternet::HayInternet && frame::CheckInternet::HayInternet->siinternet; }

// Returned as a builder, so the non-personalised variant can add its extra before build().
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

// swAnuncios, capa_iniciada_ and both advert pointers keep their defaults, so a copy starts with
// nothing loaded and needs its own IniciaAnuncios().
Anuncios::Anuncios(const Anuncios& o)
    : core::ComponentOf<Anuncios>(o),
      app_id(o.app_id),
      banner_unit(o.banner_unit),
      interstitial_unit(o.interstitial_unit),
      juegos(o.juegos) {}

Anuncios::~Anuncios() {
    core::release_instance(mybanner, *this);
}

void Anuncios::awake() {
    core::become_instance(mybanner, *this);
}

void Anuncios::start() {
    // An instance that does not hold mybanner leaves the layer alone here.
    if (mybanner == this) iniciar_capa();
}

void Anuncios::iniciar_capa() {
    if (capa_iniciada_) return;
    capa_iniciada_ = true;
    // The inventory goes in before the layer starts; as the flag is already set, a later change to
    // juegos is not passed on.
    advert::AdvertLayer::set_inventory(world(), juegos);
    if (auto s = advert::AdvertLayer::initialize(world(), app_id); !s)
        core::log_warning("adverts", "advert layer not started: " + s.why());
}

void Anuncios::on_disable() { destroyAd(); }

void Anuncios::on_destroy() {
    destroyAd();
    interstitial_.reset();
    core::release_instance(mybanner, *this);
}

advert::AdRequest Anuncios::AdRequest_Personalizado() { return comun().build(); }

advert::AdRequest Anuncios::AdRequest_NoPersonalizado() { return comun().add_extra("npa", "1").build(); }

advert::AdRequest Anuncios::peticion() const { return swAnuncios ? AdRequest_NoPersonalizado() : AdRequest_Personalizado(); }

void Anuncios::IniciaAnuncios() {
    if (!en_linea()) return;
    iniciar_capa();  // a call before the first frame still finds the layer started
    // Read afresh on each online call, so a consent changed from 2 to 1 takes effect with the next
    // IniciaAnuncios(), which replaces both adverts.
    swAnuncios = core::Preferences::current().get_int("Police") == 2;
    destroyAd();
    RequestBanner();
    bannerView_->show();
    RequestInterstitial();
}

void Anuncios::RequestBanner() {
    if (bannerView_) bannerView_->destroy();
    bannerView_ = std::make_unique<advert::BannerView>(world(), banner_unit, advert::AdSize::standard(),
                                                       advert::AdPosition::bottom);
    sin_efecto(bannerView_->listener());
    bannerView_->load(peticion());
}

void Anuncios::RequestInterstitial() {
    if (interstitial_) interstitial_->destroy();
    interstitial_ = std::make_unique<advert::InterstitialAd>(world(), interstitial_unit);
    sin_efecto(interstitial_->listener());
    interstitial_->load(peticion());
}

void Anuncios::ShowBanner() {
    if (bannerView_) bannerView_->show();
}

void Anuncios::HideBanner() {
    if (bannerView_) bannerView_->hide();
}

void Anuncios::ShowInterstitial() {
    if (en_linea() && interstitial_ && interstitial_->is_loaded()) interstitial_->show();
}

void Anuncios::destroyAd() {
    // Returns early when on_destroy() follows on_disable(), since the first call already cleared
    // bannerView_.
    if (!bannerView_) return;
    bannerView_->hide();
    bannerView_->destroy();
    bannerView_.reset();
}

}  // namespace aranea::ads
