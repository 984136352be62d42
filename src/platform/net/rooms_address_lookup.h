// The loopback room service's address looked up on a thread of its own, so no frame waits on a
// probe or on a service being started.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/core/status.h"

namespace aranea::net {

// One local_rooms_address() off the caller's thread. Dropped before it ends, the thread finishes
// alone; what it found is kept for the next ask all the same.
class RoomsAddressLookup {
public:
    RoomsAddressLookup();  // starts it
    // The answer once the look-up ended; std::nullopt ("not yet") while it runs.
    std::optional<core::Result<std::string>> result() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace aranea::net
