// A hand-driven client speaking the wire directly, to send what a game never would.
#pragma once
#include <enet/enet.h>

#include <string>
#include <vector>

#include "platform/net/wire.h"

namespace aranea::test {

class RawPeer {
public:
    // `from`: the loopback address to send from (empty: any).
    explicit RawPeer(const std::string& address, const std::string& from = "");
    ~RawPeer();  // vanishes without a goodbye
    bool connected() const { return connected_; }
    bool closed() const { return closed_; }
    enet_uint32 close_code() const { return close_code_; }

    void send(const std::vector<std::uint8_t>& bytes, bool reliable = true, std::uint8_t channel = 0);
    // Services the link for `ms`, keeping every well-formed message received.
    void pump(int ms);
    // Pumps until `count` messages of `kind` have arrived or `seconds` passed.
    bool wait_for(aranea::wire::Body kind, std::size_t count = 1, double seconds = 10);
    std::vector<const aranea::wire::Message*> of(aranea::wire::Body kind) const;
    std::vector<std::string> refusals() const;
    // Which datagram (counted from the link's start) brought each message of `kind`, in order.
    std::vector<std::uint32_t> datagrams_of(aranea::wire::Body kind) const;

    static std::vector<std::uint8_t> hello(const std::string& nick, std::uint32_t protocol = 1,
                                           const std::string& version = "sv1");
    static std::vector<std::uint8_t> join(const std::string& room);
    static std::vector<std::uint8_t> call(int view, const std::string& method, std::uint8_t target,
                                          int target_actor = 0, int arg = 0);
    static std::vector<std::uint8_t> stream(int view, std::uint32_t seq, int sender = 0);
    static std::vector<std::uint8_t> destroy(int view);
    static std::vector<std::uint8_t> instantiate(int view, const std::string& templ, bool room_object);
    static std::vector<std::uint8_t> resume(const std::string& room, const std::string& token);
    static std::vector<std::uint8_t> ping(double client_time);
    // Hello and join, waiting for the room; false when it did not come.
    bool enter(const std::string& nick, const std::string& room);
    int actor() const;
    std::string token() const;  // of the last seat taken
    bool saw_bytes(const std::string& text) const;  // anywhere in what arrived

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false, closed_ = false;
    enet_uint32 close_code_ = 0;
    std::vector<std::vector<std::uint8_t>> received_;
    std::vector<std::uint32_t> datagram_;  // beside received_
};

}  // namespace aranea::test
