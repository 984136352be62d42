// Client of the room service: connection, lobby, rooms, master, objects, calls and streams.
// Networking runs on a thread of its own; every event and every state query lives on the
// caller's thread and changes only inside poll(), once a frame.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/net/room_types.h"
#include "platform/net/stream_record.h"

namespace aranea::net {

struct ClientSettings {
    std::string address;                  // HOST:PORT of a shard
    std::string nickname;                 // 1..32 printable UTF-8 characters
    std::string version = kGameVersion;
    int connect_timeout_ms = 3000;        // handshake wait before Disconnected(Unreachable)
    int peer_timeout_ms = 30000;          // silence before either side gives the other up
    double send_rate_hz = 10.0;           // state-stream records per second and owned object
};

using StreamWriteFn = std::function<void(StreamWriter&)>;

class NetClient {
public:
    NetClient();
    ~NetClient();  // disconnects quietly
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Starts the handshake; Connected or Disconnected follows. Fails at once on bad settings.
    core::Status connect(const ClientSettings& settings);
    // Leaves whatever it is in; Disconnected(ClientRequest) follows.
    void disconnect();

    ClientState state() const;
    bool is_connected() const;  // any state past the handshake
    bool in_lobby() const;
    bool in_room() const;

    // Room-list reports follow while in the lobby; the first one lists every room.
    core::Status join_lobby();
    core::Status leave_lobby();
    // Joins the room, creating it with `options` when none of that name exists.
    core::Status join_or_create(const std::string& room, const RoomOptions& options = {});
    core::Status leave_room();  // LeftRoom follows; back to Connected
    // Returns to the held seat of a room (after a drop or a restart) with the token that seat
    // gave: JoinedRoom (resumed, the same actor) or JoinFailed (SeatExpired, Ended, ...) follows.
    // A link that merely went silent for a while gets its seat back by itself: no second
    // JoinedRoom, only the changes it missed (players, master, objects, buffered calls).
    core::Status resume(const std::string& room, const std::string& token);
    // Resume token of the last seat taken (32 hex digits); kept after a drop so the game can store
    // it, cleared by leave_room(). Never show or log it.
    const std::string& resume_token() const;

    const std::string& room_name() const;
    const std::vector<Player>& players() const;  // ordered by actor number
    const Player* player(int actor) const;       // null when not in the room
    int local_actor() const;                     // 0 outside a room
    int master_actor() const;
    bool is_master() const;
    // Asks the service to make `actor` master; MasterSwitched follows on every device.
    core::Status request_master(int actor);

    int ping_ms() const;         // last measured round trip, whole milliseconds; 0 unknown
    double server_time() const;  // seconds on the shard's clock, estimated locally

    // Creates a networked object on every device of the room (ObjectInstantiated follows,
    // here too). Room objects need the master role.
    core::Result<ViewId> instantiate(const std::string& template_name, const glm::vec3& position,
                                     const glm::quat& rotation, Ownership ownership);
    core::Status destroy(ViewId view);  // owner only
    const NetObject* object(ViewId view) const;
    std::vector<NetObject> objects() const;  // ordered by view

    // Calls `method` on a view. `target_actor` names the player for Target::Player.
    core::Status call(ViewId view, const std::string& method, Target target,
                      std::vector<Arg> args = {}, int target_actor = 0);
    // A call to all (All or AllBuffered) that this device hears only as the shard answers it:
    // a CallReceived from itself once accepted, or a Refused naming the method.
    core::Status call_confirmed(ViewId view, const std::string& method, Target target, std::vector<Arg> args = {});

    // The writer runs inside poll() at the send rate for each owned object that has one.
    void set_stream_writer(ViewId view, StreamWriteFn writer);
    void clear_stream_writer(ViewId view);
    void set_send_rate(double hz);

    // Delivers what arrived since the last poll, in arrival order, and runs the stream writers.
    std::vector<Event> poll();

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::net
