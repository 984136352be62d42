/*
 * Settles which room service address a game uses: a configured one as it stands, otherwise the
 * default, where a running service is looked for first and one is started in this process if none
 * replies. The probe is a bare ENet connect that is dropped again at once, with no game message
 * exchanged. A service started here is held by Impl and so ends with the EmbeddedRooms object.
 */
#include "platform/net/embedded_rooms.h"

#include <enet/enet.h>

#include <chrono>
#include <mutex>

#include "server/rooms/room_service.h"

namespace aranea::net {

namespace {

std::once_flag g_enet_once;

// True when an ENet service answers the handshake at `address` within `ms`.
bool answers(const std::string& address, int ms) {
    std::call_once(g_enet_once, [] { enet_initialize(); });
    auto c = address.rfind(':');
    ENetAddress a;
    if (c == std::string::npos || enet_address_set_host_ip(&a, address.substr(0, c).c_str()) != 0) return false;
    a.port = enet_uint16(std::atoi(address.c_str() + c + 1));
    ENetHost* h = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!h) return false;
    ENetPeer* p = enet_host_connect(h, &a, 2, 0);
    bool ok = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ENetEvent e;
    while (p && !ok && std::chrono::steady_clock::now() < until) {
        if (enet_host_service(h, &e, 5) > 0 && e.type == ENET_EVENT_TYPE_CONNECT) ok = true;
    }
    if (ok) {
        enet_peer_disconnect_now(p, 0);
        enet_host_flush(h);
    }
    enet_host_destroy(h);
    return ok;
}

}  // namespace

struct EmbeddedRooms::Impl {
    std::unique_ptr<rooms::RoomService> service;
};

core::Result<std::unique_ptr<EmbeddedRooms>> EmbeddedRooms::resolve(const std::string& rooms_url, int probe_ms,
                                                                       const std::string& default_address) {
    std::unique_ptr<EmbeddedRooms> e(new EmbeddedRooms());
    if (!rooms_url.empty()) {
        e->address_ = rooms_url;
        return e;
    }
    e->address_ = default_address;
    // With nothing answering, this blocks the caller for two probes, 800 ms at the default 400,
    // plus two failed starts.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (answers(e->address_, probe_ms)) return e;
        rooms::ServiceOptions o;
        o.listen = e->address_;
        o.max_connections = 64;  // a few windows on one machine
        o.max_rooms = 64;
        o.stats_interval_s = 0;
        auto service = std::make_unique<rooms::RoomService>(o);
        if (service->start()) {
            // Set only once the service runs, because started_here() reads nothing but this
            // pointer.
            e->impl_ = std::make_unique<Impl>();
            e->impl_->service = std::move(service);
            return e;
        }
        // Another window may have taken the address in the meantime: ask it once more.
    }
    return core::Status::fail("no room service at " + default_address +
                              " and the address cannot be taken for one here");
}

EmbeddedRooms::~EmbeddedRooms() = default;
bool EmbeddedRooms::started_here() const { return impl_ != nullptr; }

}  // namespace aranea::net
