// The advert controller: one instance for the whole run that owns the bottom banner and the
// interstitial, and makes their requests according to the stored consent.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_request.h"
#include "platform/ads/advert_layer.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/core/component.h"

namespace aranea::ads {

class Anuncios : public core::ComponentOf<Anuncios> {
public:
    static inline Anuncios* mybanner = nullptr;

    // Settings (filled by the scene from the configuration).
    std::string app_id, banner_unit, interstitial_unit;
    std::vector<advert::HouseCreative> juegos;   // the games the house adverts promote

    Anuncios() = default;
    Anuncios(const Anuncios& o);   // settings only; a copy owns no advert
    ~Anuncios() override;

    void awake() override;
    void start() override;          // initialises the advert layer
    void on_disable() override;     // destroyAd
    void on_destroy() override;     // destroyAd

    // Online only: reads the consent, replaces the banner (shown) and the interstitial, both
    // loading with the request the consent asks for. Offline: nothing.
    void IniciaAnuncios();
    // Show or hide the banner when one exists.
    void ShowBanner();
    void HideBanner();
    // Shows the interstitial when online and loaded; it is not reloaded afterwards.
    void ShowInterstitial();
    // Hides, destroys and forgets the banner.
    void destroyAd();

    // The two requests: keyword "games", unknown gender, born 1 January 1980, not child-
    // directed; the second also carries "npa" = "1".
    static advert::AdRequest AdRequest_Personalizado();
    static advert::AdRequest AdRequest_NoPersonalizado();

    bool swAnuncios = false;           // requests are non-personalised ("Police" 2)
    advert::BannerView* bannerView() const { return bannerView_.get(); }
    advert::InterstitialAd* interstitial() const { return interstitial_.get(); }

private:
    void iniciar_capa();
    void RequestBanner();
    void RequestInterstitial();
    advert::AdRequest peticion() const;
    std::unique_ptr<advert::BannerView> bannerView_;
    std::unique_ptr<advert::InterstitialAd> interstitial_;
    bool capa_iniciada_ = false;
};

}  // namespace aranea::ads
