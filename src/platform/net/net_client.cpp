#include "platform/net/net_client.h"

namespace aranea::net {

struct NetClient::Impl {
    std::string room;
    std::vector<Player> players;
};

NetClient::NetClient() : impl_(std::make_unique<Impl>()) {}
NetClient::~NetClient() = default;
core::Status NetClient::connect(const ClientSettings&) { return core::Status::fail("not built yet"); }
void NetClient::disconnect() {}
ClientState NetClient::state() const { return ClientState::Disconnected; }
bool NetClient::is_connected() const { return false; }
bool NetClient::in_lobby() const { return false; }
bool NetClient::in_room() const { return false; }
core::Status NetClient::join_lobby() { return core::Status::fail("not connected"); }
core::Status NetClient::leave_lobby() { return core::Status::fail("not connected"); }
core::Status NetClient::join_or_create(const std::string&, const RoomOptions&) { return core::Status::fail("not connected"); }
core::Status NetClient::leave_room() { return core::Status::fail("not in a room"); }
const std::string& NetClient::room_name() const { return impl_->room; }
const std::vector<Player>& NetClient::players() const { return impl_->players; }
const Player* NetClient::player(int) const { return nullptr; }
int NetClient::local_actor() const { return 0; }
int NetClient::master_actor() const { return 0; }
bool NetClient::is_master() const { return false; }
core::Status NetClient::request_master(int) { return core::Status::fail("not in a room"); }
int NetClient::ping_ms() const { return 0; }
double NetClient::server_time() const { return 0.0; }
core::Result<ViewId> NetClient::instantiate(const std::string&, const glm::vec3&, const glm::quat&, Ownership) {
    return core::Result<ViewId>::fail("not in a room");
}
core::Status NetClient::destroy(ViewId) { return core::Status::fail("not in a room"); }
const NetObject* NetClient::object(ViewId) const { return nullptr; }
std::vector<NetObject> NetClient::objects() const { return {}; }
core::Status NetClient::call(ViewId, const std::string&, Target, std::vector<Arg>, int) {
    return core::Status::fail("not in a room");
}
void NetClient::set_stream_writer(ViewId, StreamWriteFn) {}
void NetClient::clear_stream_writer(ViewId) {}
void NetClient::set_send_rate(double) {}
std::vector<Event> NetClient::poll() { return {}; }

}  // namespace aranea::net
