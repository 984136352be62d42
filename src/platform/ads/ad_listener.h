// The handlers a banner or interstitial reports through; every one may be left empty.
#pragma once
#include <functional>
#include <string>

namespace aranea::advert {

struct AdListener {
    std::function<void()> loaded;                             // a load completed with an advert
    std::function<void(const std::string& why)> failed_to_load;
    std::function<void()> opening;                            // an interstitial covers the screen
    std::function<void()> closed;                             // the player closed it
    std::function<void()> leaving_application;                // the player opened the advertised page
};

}  // namespace aranea::advert
