/*
 * Forwards banner calls to the world's AdvertHost through a slot that the view and the host both
 * work on. The constructor obtains the slot, and from then on the queries read its state directly.
 * Calls that need the host first check that it still exists and is alive, so a view may outlive
 * its world's advert layer.
 */
#include "platform/ads/banner_view.h"

#include "platform/ads/advert_host.h"

namespace aranea::advert {
namespace {
// Null when the host is gone or no longer alive; callers then skip the host's part of the work.
AdvertHost* live(const AdSlot& s) {
    AdvertHost* h = s.host.get();
    return h && h->alive() ? h : nullptr;
}
}  // namespace

BannerView::BannerView(core::World& world, std::string unit_id, AdSize size, AdPosition position) {
    slot_ = AdvertHost::of(world, true)->add_slot(AdSlot::Kind::banner, std::move(unit_id));
    slot_->size = size;
    slot_->position = position;
}

BannerView::~BannerView() { destroy(); }

AdListener& BannerView::listener() { return slot_->listener; }

void BannerView::load(const AdRequest& request) {
    if (AdvertHost* h = live(*slot_)) h->begin_load(*slot_, request.non_personalised());
}

void BannerView::show() {
    if (slot_->state == AdSlot::State::destroyed) return;
    if (AdvertHost* h = live(*slot_)) h->show_banner(*slot_);
}

void BannerView::hide() {
    if (slot_->state == AdSlot::State::destroyed) return;
    // The flag and the log entry do not depend on a live host; the refresh does, and it comes last
    // so that the host sees the cleared flag.
    slot_->shown = false;
    slot_->log("hide");
    if (AdvertHost* h = live(*slot_)) h->refresh();
}

// The destructor also comes here, so the host can receive a slot that was already destroyed.
// Without a live host the state is set directly, which keeps is_destroyed() true either way.
void BannerView::destroy() {
    if (AdvertHost* h = live(*slot_)) h->destroy(*slot_);
    else slot_->state = AdSlot::State::destroyed;
}

bool BannerView::is_loaded() const { return slot_->state == AdSlot::State::loaded; }
bool BannerView::is_shown() const { return slot_->shown && slot_->state != AdSlot::State::destroyed; }
bool BannerView::on_screen() const { return is_shown() && is_loaded() && live(*slot_); }
bool BannerView::is_destroyed() const { return slot_->state == AdSlot::State::destroyed; }
bool BannerView::non_personalised() const { return slot_->npa; }
const std::string& BannerView::unit_id() const { return slot_->unit; }

}  // namespace aranea::advert
