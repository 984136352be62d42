#include "server/rooms/raw_peer.h"

#include <algorithm>
#include <chrono>

namespace aranea::test {

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;

namespace {
// Returns a copy, because the finished bytes belong to the builder, which dies in the calling
// function.
template <class T>
std::vector<std::uint8_t> done(flatbuffers::FlatBufferBuilder& f, w::Body type, flatbuffers::Offset<T> body) {
    f.Finish(w::CreateMessage(f, type, body.Union()));
    return {f.GetBufferPointer(), f.GetBufferPointer() + f.GetSize()};
}
}  // namespace

RawPeer::RawPeer(const std::string& address, const std::string& from) {
    enet_initialize();
    auto c = address.rfind(':');
    ENetAddress a;
    enet_address_set_host_ip(&a, address.substr(0, c).c_str());
    a.port = enet_uint16(std::stoi(address.substr(c + 1)));
    ENetAddress local{};
    if (!from.empty()) enet_address_set_host_ip(&local, from.c_str());
    host_ = enet_host_create(from.empty() ? nullptr : &local, 1, rules::kChannels, 0, 0);
    peer_ = enet_host_connect(host_, &a, rules::kChannels, 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!connected_ && std::chrono::steady_clock::now() < until) pump(5);
}

RawPeer::~RawPeer() {
    // A reset tells the other side nothing, so it has to notice the loss by its own time-out.
    if (peer_ && connected_ && !closed_) enet_peer_reset(peer_);
    enet_host_destroy(host_);
}

void RawPeer::send(const std::vector<std::uint8_t>& b, bool reliable, std::uint8_t channel) {
    if (!connected_ || closed_) return;
    ENetPacket* p = enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet owns the packet once it is queued; a refused one is still ours to destroy.
    if (enet_peer_send(peer_, channel, p) < 0) enet_packet_destroy(p);
    enet_host_flush(host_);
}

void RawPeer::pump(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ENetEvent e;
    do {
        while (enet_host_service(host_, &e, 1) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) { closed_ = true; close_code_ = e.data; }
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (rules::open(e.packet->data, e.packet->dataLength)) {
                    received_.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
                    datagram_.push_back(host_->totalReceivedPackets);
                }
                enet_packet_destroy(e.packet);
            }
        }
    } while (std::chrono::steady_clock::now() < until);
}

bool RawPeer::wait_for(w::Body kind, std::size_t count, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (of(kind).size() < count) {
        // A closed link ends the wait early, since nothing more can come.
        if (std::chrono::steady_clock::now() > until || closed_) return of(kind).size() >= count;
        pump(5);
    }
    return true;
}

// The pointers lead into the stored buffers. They survive later pumps, because growing the outer
// vector moves the inner ones without moving their bytes, but not the RawPeer itself.
std::vector<const w::Message*> RawPeer::of(w::Body kind) const {
    std::vector<const w::Message*> out;
    for (auto& b : received_) {
        auto* m = w::GetMessage(b.data());
        if (m->body_type() == kind) out.push_back(m);
    }
    return out;
}

std::vector<std::uint32_t> RawPeer::datagrams_of(w::Body kind) const {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < received_.size(); ++i)
        if (w::GetMessage(received_[i].data())->body_type() == kind) out.push_back(datagram_[i]);
    return out;
}

std::vector<std::string> RawPeer::refusals() const {
    std::vector<std::string> out;
    for (auto* m : of(w::Body::Refusal)) out.push_back(rules::str(m->body_as_Refusal()->reason()));
    return out;
}

// The latest Joined wins; 0 means none has arrived.
int RawPeer::actor() const {
    auto j = of(w::Body::Joined);
    return j.empty() ? 0 : j.back()->body_as_Joined()->actor();
}

std::string RawPeer::token() const {
    auto j = of(w::Body::Joined);
    return j.empty() ? std::string() : rules::str(j.back()->body_as_Joined()->resume_token());
}

bool RawPeer::saw_bytes(const std::string& text) const {
    for (auto& b : received_)
        if (std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end()) return true;
    return false;
}

std::vector<std::uint8_t> RawPeer::resume(const std::string& room, const std::string& token) {
    flatbuffers::FlatBufferBuilder f;
    return done(f, w::Body::Resume, w::CreateResume(f, f.CreateString(room), f.CreateString(token)));
}

std::vector<std::uint8_t> RawPeer::hello(const std::string& nick, std::uint32_t protocol, const std::string& version) {
    flatbuffers::FlatBufferBuilder f;
    return done(f, w::Body::Hello, w::CreateHello(f, protocol, f.CreateString(version), f.CreateString(nick)));
}
std::vector<std::uint8_t> RawPeer::join(const std::string& room) {
    flatbuffers::FlatBufferBuilder f;
    return done(f, w::Body::JoinOrCreate, w::CreateJoinOrCreate(f, f.CreateString(room)));
}
std::vector<std::uint8_t> RawPeer::call(int view, const std::string& method, std::uint8_t target, int to, int arg) {
    flatbuffers::FlatBufferBuilder f;
    f.ForceDefaults(true);
    auto args = rules::encode_args(f, {std::int32_t(arg)});
    auto m = f.CreateString(method);
    return done(f, w::Body::Call, w::CreateCall(f, view, m, target, to, args, 0));
}
std::vector<std::uint8_t> RawPeer::stream(int view, std::uint32_t seq, int sender) {
    flatbuffers::FlatBufferBuilder f;
    f.ForceDefaults(true);
    std::vector<std::uint8_t> data(40, 7);
    auto d = f.CreateVector(data);
    return done(f, w::Body::Stream, w::CreateStream(f, view, seq, 0.0, d, sender));
}
std::vector<std::uint8_t> RawPeer::destroy(int view) {
    flatbuffers::FlatBufferBuilder f;
    return done(f, w::Body::Destroy, w::CreateDestroy(f, view));
}
std::vector<std::uint8_t> RawPeer::instantiate(int view, const std::string& templ, bool room_object) {
    flatbuffers::FlatBufferBuilder f;
    w::Vec3 p(0, 0, 0);
    w::Quat q(1, 0, 0, 0);
    return done(f, w::Body::Instantiate, w::CreateInstantiate(f, view, f.CreateString(templ), &p, &q, room_object));
}

std::vector<std::uint8_t> RawPeer::ping(double client_time) {
    flatbuffers::FlatBufferBuilder f;
    return done(f, w::Body::Ping, w::CreatePing(f, client_time));
}

// Fit for one entry per connection: wait_for counts from the start, so a second call would be
// satisfied by the old Welcome and Joined.
bool RawPeer::enter(const std::string& nick, const std::string& room) {
    if (!connected_) return false;
    send(hello(nick));
    if (!wait_for(w::Body::Welcome)) return false;
    send(join(room));
    return wait_for(w::Body::Joined);
}

}  // namespace aranea::test
