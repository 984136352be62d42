#include "platform/net/rooms_address_lookup.h"

#include <mutex>
#include <thread>

#include "platform/net/rooms_probe.h"

namespace aranea::net {

struct RoomsAddressLookup::State {
    mutable std::mutex mutex;
    std::optional<core::Result<std::string>> answer;
};

RoomsAddressLookup::RoomsAddressLookup() : state_(std::make_shared<State>()) {
    std::thread([state = state_] {
        auto r = local_rooms_address();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->answer = std::move(r);
    }).detach();
}

std::optional<core::Result<std::string>> RoomsAddressLookup::result() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->answer;
}

}  // namespace aranea::net
