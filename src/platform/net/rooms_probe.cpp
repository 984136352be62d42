#include "platform/net/rooms_probe.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace aranea::net {

namespace {
std::once_flag g_enet_once;
std::mutex g_host_mutex;
LocalRoomsHost g_host;
std::string g_found;
}  // namespace

bool rooms_answer(const std::string& address, int ms) {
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

void set_local_rooms_host(LocalRoomsHost host) {
    std::lock_guard<std::mutex> lock(g_host_mutex);
    g_host = std::move(host);
    g_found.clear();
}

core::Result<std::string> local_rooms_address() {
    std::lock_guard<std::mutex> lock(g_host_mutex);
    // The service this game started ends a minute after its last player: one kept from
    // earlier is asked first, and found or started again when it no longer answers.
    if (!g_found.empty()) {
        if (!g_host || rooms_answer(g_found, kRecheckProbeMs)) return g_found;
        g_found.clear();
    }
    if (!g_host) return std::string(kDefaultRoomsAddress);
    auto r = g_host();
    if (r) g_found = r.value();
    return r;
}

}  // namespace aranea::net
