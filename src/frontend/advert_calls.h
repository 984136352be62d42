// The advert requests the menu makes (start, interstitial, hide the banner); the advert layer
// installs its own implementation, the default only records and logs them.
#pragma once
#include <memory>

namespace aranea::frontend {

class AdvertCalls {
public:
    virtual ~AdvertCalls() = default;
    // Starts the adverts; non_personalised when the player declined personalisation.
    virtual void start(bool non_personalised);
    virtual void show_interstitial();
    virtual void hide_banner();

    // Counts of the calls made on this object (the default records them for the logs).
    int starts = 0, interstitials = 0, banner_hides = 0;

    // The implementation in use; never null (a default one until another is installed).
    static AdvertCalls& current();
    static void install(std::shared_ptr<AdvertCalls> calls);
};

}  // namespace aranea::frontend
