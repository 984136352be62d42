/*
 * Drives a full-screen advert by handing its slot to the world's AdvertHost, which performs the
 * load, opening and closing. The slot's single state value answers the queries, so loaded, open
 * and destroyed exclude one another. Calls made after the host has gone do nothing, except that
 * destroying still marks the slot.
 */
#include "platform/ads/interstitial_ad.h"

#include "platform/ads/advert_host.h"

namespace aranea::advert {
namespace {
AdvertHost* live(const AdSlot& s) {
    AdvertHost* h = s.host.get();
    return h && h->alive() ? h : nullptr;
}
}  // namespace

InterstitialAd::InterstitialAd(core::World& world, std::string unit_id) {
    slot_ = AdvertHost::of(world, true)->add_slot(AdSlot::Kind::interstitial, std::move(unit_id));
}

InterstitialAd::~InterstitialAd() { destroy(); }

AdListener& InterstitialAd::listener() { return slot_->listener; }

void InterstitialAd::load(const AdRequest& request) {
    if (AdvertHost* h = live(*slot_)) h->begin_load(*slot_, request.non_personalised());
}

bool InterstitialAd::is_loaded() const { return slot_->state == AdSlot::State::loaded; }

// No state is tested here: the slot goes to the host's open() whether or not a load has completed.
void InterstitialAd::show() {
    if (AdvertHost* h = live(*slot_)) h->open(*slot_);
}

bool InterstitialAd::is_showing() const { return slot_->state == AdSlot::State::open; }

void InterstitialAd::close() {
    if (AdvertHost* h = live(*slot_)) h->close(*slot_);
}

void InterstitialAd::destroy() {
    // With a live host the change of state is left to it; the fallback covers an advert object
    // that outlives its host.
    if (AdvertHost* h = live(*slot_)) h->destroy(*slot_);
    else slot_->state = AdSlot::State::destroyed;
}

bool InterstitialAd::is_destroyed() const { return slot_->state == AdSlot::State::destroyed; }
bool InterstitialAd::non_personalised() const { return slot_->npa; }
const std::string& InterstitialAd::unit_id() const { return slot_->unit; }

}  // namespace aranea::advert
