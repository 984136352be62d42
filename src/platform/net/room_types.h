// Vocabulary of the room service as the game sees it: players, rooms, objects, calls, events.
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace aranea::net {

// Game version every client of this build announces; rooms of other versions stay invisible.
inline constexpr const char* kGameVersion = "sv1";

enum class ClientState {
    Disconnected,  // nothing open
    Connecting,    // handshake under way
    Connected,     // on a shard, not in the lobby nor a room
    InLobby,       // receives room-list reports
    Joining,       // join-or-create sent, no answer yet
    InRoom,
};

enum class DisconnectCause {
    None,
    ClientRequest,      // disconnect() was called
    Unreachable,        // no shard answered the handshake
    Timeout,            // the shard stopped answering
    VersionRefused,     // the shard speaks another protocol
    Refused,            // refused by validation or limits (see Event::reason)
    ServerFull,         // the shard holds as many connections as it may
    ServerShutdown,
};

enum class JoinFailure {
    None,
    Full,
    Gone,
    Invalid,
    Ended,          // the match of that room is over; it takes no one
    SeatExpired,    // the resume token names no held seat (expired, unknown or already taken)
    NicknameTaken,  // another player of the room goes by that nickname
    Draining,       // the shard is shutting down and takes no one
};

// Where a room's match stands, as its master reports it.
enum class RoomState { Waiting, Playing, Ended };

// One entry of a room-list report: only changed rooms are reported.
struct RoomInfo {
    std::string name;
    int players = 0;
    int max_players = 0;
    bool visible = true;
    bool removed = false;  // the room left the list (closed, hidden or ended)
    RoomState state = RoomState::Waiting;
    double seconds_played = 0;  // since its match started; 0 while waiting
};

// Options of a created room; a joined room keeps its creator's options.
struct RoomOptions {
    bool visible = true;
    int max_players = 3;
    bool drop_on_leave = true;  // a leaver's buffered calls and owned objects go with it
};

// A player in the room; `actor` is its identity there, unique for the room's life.
struct Player {
    int actor = 0;
    std::string nickname;
};

using ViewId = std::int32_t;  // network view of an object; 0 is no view

// Views 1 .. kSceneViews-1 name the scene's own objects (the director, the storm, ...): they
// exist in every room without being instantiated and belong to the room, so only the master
// streams them. Instantiated objects get views from their creator's own range above these.
inline constexpr ViewId kSceneViews = 1000;

enum class Ownership {
    Player,  // owned by its creator; removed from the room with it
    Room,    // owned by the master of the moment; kept when anyone leaves
};

struct NetObject {
    ViewId view = 0;
    std::string template_name;
    Ownership ownership = Ownership::Player;
    int owner = 0;    // actor that owns it now (the master for room objects)
    int creator = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

enum class Target {
    All,             // everyone; the sender handles its own copy without waiting for the service
    AllBuffered,     // as All, and kept for later joiners in sending order
    OthersBuffered,  // everyone else, kept for later joiners
    MasterClient,    // whoever is master when the call arrives
    Player,          // one actor, given beside the target
};

// A player as a call argument travels as its actor number.
struct PlayerRef {
    int actor = 0;
    bool operator==(const PlayerRef&) const = default;
};

using Arg = std::variant<std::int32_t, float, bool, std::string, glm::vec3, glm::quat, PlayerRef>;

enum class EventKind {
    Connected,
    Disconnected,       // cause, reason
    JoinedLobby,
    LeftLobby,
    RoomListUpdate,     // rooms (changed ones only)
    JoinedRoom,         // room_name, resumed; the player list is already filled
    JoinFailed,         // failure, reason
    CreateFailed,       // reason
    LeftRoom,
    PlayerEntered,      // player
    PlayerLeft,         // player
    MasterSwitched,     // actor = new master
    ObjectInstantiated, // object
    ObjectDestroyed,    // object (as it was)
    CallReceived,       // view, method, args, sender
    StreamReceived,     // view, sender, send_time, record
    Refused,            // the shard refused one request (reason); the connection stays
};

struct Event {
    EventKind kind = EventKind::Connected;
    DisconnectCause cause = DisconnectCause::None;
    JoinFailure failure = JoinFailure::None;
    std::string reason;
    std::string room_name;
    std::vector<RoomInfo> rooms;
    Player player;
    int actor = 0;
    NetObject object;
    ViewId view = 0;
    std::string method;
    std::vector<Arg> args;
    int sender = 0;
    double send_time = 0.0;            // server clock when the record was written
    std::vector<std::uint8_t> record;  // stream record; read it with StreamReader
    bool resumed = false;              // JoinedRoom: back in a held seat, same actor as before
    std::string winner;                // JoinFailed(Ended) of a resume: the match's winner, "" none
};

}  // namespace aranea::net
