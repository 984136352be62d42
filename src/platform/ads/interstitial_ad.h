// A full-screen interstitial advert: load, ask whether it is loaded, show (once) and destroy.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/ad_listener.h"
#include "platform/ads/ad_request.h"

namespace aranea::core { class World; }

namespace aranea::advert {

struct AdSlot;

class InterstitialAd {
public:
    InterstitialAd(core::World& world, std::string unit_id);
    ~InterstitialAd();  // destroys it
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    AdListener& listener();
    // Starts a load that completes after the layer's latency, on the main thread.
    void load(const AdRequest& request);
    // Loaded and not yet shown.
    bool is_loaded() const;
    // Covers the screen when loaded (opening, one "ad" event); otherwise does nothing. An
    // interstitial shows once: it needs a new load to show again.
    void show();
    bool is_showing() const;
    // What the close button does: the advert leaves the screen (closed, one "ad" event).
    void close();
    void destroy();
    bool is_destroyed() const;
    bool non_personalised() const;
    const std::string& unit_id() const;

private:
    std::shared_ptr<AdSlot> slot_;
};

}  // namespace aranea::advert
