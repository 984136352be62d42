/*
 * Counts each advert request and logs it, through one shared object that current() hands out and
 * install() replaces.
 */
#include "frontend/advert_calls.h"

#include "platform/core/event_log.h"
#include "platform/core/preferences.h"

namespace aranea::frontend {
namespace {
std::shared_ptr<AdvertCalls>& slot() {
    static std::shared_ptr<AdvertCalls> calls = std::make_shared<AdvertCalls>();
    return calls;
}
bool npa() { return core::Preferences::current().get_int("Police") == 2; }
}  // namespace

void AdvertCalls::start(bool non_personalised) {
    ++starts;
    core::EventLog::ad("start", non_personalised);
}
void AdvertCalls::show_interstitial() {
    ++interstitials;
    core::EventLog::ad("interstitial", npa());
}
void AdvertCalls::hide_banner() {
    ++banner_hides;
    core::EventLog::ad("hide_banner", npa());
}

AdvertCalls& AdvertCalls::current() { return *slot(); }
void AdvertCalls::install(std::shared_ptr<AdvertCalls> calls) {
    // Null puts a fresh default in place, so current() can dereference without a check; references
    // taken earlier do not keep the replaced object alive.
    slot() = calls ? std::move(calls) : std::make_shared<AdvertCalls>();
}

}  // namespace aranea::frontend
