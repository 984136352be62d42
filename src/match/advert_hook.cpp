/*
 * Keeps one shared hook slot, with a plain AdvertHook standing in while it is empty. current()
 * reads the slot on each call, so a reference kept across set() may outlive its hook.
 */
#include "match/advert_hook.h"

#include "platform/core/event_log.h"
#include "platform/core/preferences.h"

namespace aranea::match {
namespace {

std::shared_ptr<AdvertHook>& installed() {
    static std::shared_ptr<AdvertHook> hook;
    return hook;
}

}  // namespace

void AdvertHook::show_interstitial() {
    ++interstitials_;
    core::EventLog::ad("interstitial", non_personalised());
}
void AdvertHook::show_banner() { core::EventLog::ad("banner", non_personalised()); }
void AdvertHook::hide_banner() {}

AdvertHook& AdvertHook::current() {
    static AdvertHook fallback;
    auto& h = installed();
    return h ? *h : fallback;
}

void AdvertHook::set(std::shared_ptr<AdvertHook> hook) { installed() = std::move(hook); }

// An unset consent reads as 0 and so counts as non-personalised.
bool AdvertHook::non_personalised() { return core::Preferences::current().get_int("Police", 0) != 1; }

}  // namespace aranea::match
