// A banner advert at the top or bottom of the screen: load, show, hide and destroy.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/ad_listener.h"
#include "platform/ads/ad_request.h"

namespace aranea::core { class World; }

namespace aranea::advert {

struct AdSlot;

struct AdSize {
    int width = 320, height = 50;   // banner size units (the layer scales them to canvas units)
    static constexpr AdSize standard() { return {320, 50}; }
};

enum class AdPosition { top, bottom };

class BannerView {
public:
    // A banner for the ad unit in world's advert layer; nothing shows before a load completes.
    BannerView(core::World& world, std::string unit_id, AdSize size, AdPosition position);
    ~BannerView();  // destroys it
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    // Handlers; set them before the load whose outcome they should hear.
    AdListener& listener();
    // Starts a load; it completes (loaded or failed_to_load) on the main thread after the
    // layer's latency. A new load replaces the one in flight.
    void load(const AdRequest& request);
    // Marks the banner to be on screen; it appears once loaded. Both log an "ad" event.
    void show();
    void hide();
    // Takes it off the screen for good; later calls do nothing.
    void destroy();

    bool is_loaded() const;
    bool is_shown() const;      // shown and not hidden since (whether loaded or not)
    bool on_screen() const;     // shown and loaded: the layer draws it
    bool is_destroyed() const;
    // The consent kind of the last request (false before any load).
    bool non_personalised() const;
    const std::string& unit_id() const;

private:
    std::shared_ptr<AdSlot> slot_;
};

}  // namespace aranea::advert
