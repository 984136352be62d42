// The room service a game reaches with no configured address: one already on the default
// loopback address, else one it starts itself there.
#pragma once
#include <memory>
#include <string>

#include "platform/core/status.h"

namespace aranea::net {

// Default loopback address of the embedded room service.
inline constexpr const char* kDefaultRoomsAddress = "127.0.0.1:5055";
// How long a probe waits for an answer before the game starts its own service.
inline constexpr int kDefaultProbeMs = 400;

class EmbeddedRooms {
public:
    // Picks the address to connect to. A non-empty `rooms_url` is used as given; an empty one
    // probes kDefaultRoomsAddress and, if nothing answers within `probe_ms`, starts a service
    // on it in this process (its own thread, stopped with this object).
    static core::Result<std::unique_ptr<EmbeddedRooms>> resolve(const std::string& rooms_url,
                                                                int probe_ms = kDefaultProbeMs,
                                                                const std::string& default_address = kDefaultRoomsAddress);
    ~EmbeddedRooms();
    const std::string& address() const { return address_; }
    bool started_here() const;  // true when this process runs the service

    struct Impl;
private:
    EmbeddedRooms() = default;
    std::string address_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::net
