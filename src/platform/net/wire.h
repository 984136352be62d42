// What client and shard share of the wire: protocol number, channels, the checked opening of a
// received buffer, call arguments and the text rules for names. Internal to the room service.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/room_types.h"
#include "rooms_wire_generated.h"

namespace aranea::net::wire_rules {

inline constexpr std::uint32_t kProtocol = 1;
inline constexpr std::uint8_t kReliableChannel = 0;  // control and calls, ordered
inline constexpr std::uint8_t kStreamChannel = 1;    // state streams, unreliable and sequenced
inline constexpr std::size_t kChannels = 2;
// What a client puts in its goodbye when it leaves for good: its seat is freed at once. Any
// other loss of the link holds the seat for the player's return.
inline constexpr std::uint32_t kGoodbyeLeaving = 7;
inline constexpr std::size_t kTokenChars = 32;       // a seat's resume token, hex

inline constexpr std::size_t kMaxNickname = 48;      // bytes
inline constexpr std::size_t kMaxRoomName = 64;
inline constexpr std::size_t kMaxVersion = 16;
inline constexpr std::size_t kMaxMethod = 64;
inline constexpr std::size_t kMaxTemplate = 64;
inline constexpr std::size_t kMaxStringArg = 512;
inline constexpr std::size_t kMaxArgs = 16;
inline constexpr std::size_t kMaxStreamRecord = 1024;
inline constexpr int kMaxRoomPlayers = 16;

// Views below this are the scene's own views, shared by the room (owned by the master); views
// of instantiated objects are actor * kViewsPerActor + n, so an actor's ids never clash.
inline constexpr ViewId kSceneViewLimit = kSceneViews;
inline constexpr ViewId kViewsPerActor = 1000;

// Null unless the buffer holds one well-formed Message (the Verifier ran over all of it).
const aranea::wire::Message* open(const std::uint8_t* data, std::size_t size);

// Empty when `text` is a fit name: 1..max_bytes of valid UTF-8 without control characters.
std::string text_fault(std::string_view text, std::size_t max_bytes, bool allow_empty = false);

flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<aranea::wire::Arg>>> encode_args(
    flatbuffers::FlatBufferBuilder& fbb, const std::vector<Arg>& args);
// False (with the reason) on an unknown kind, a bad string or too many arguments.
bool decode_args(const flatbuffers::Vector<flatbuffers::Offset<aranea::wire::Arg>>* in,
                 std::vector<Arg>* out, std::string* why);

inline std::string str(const flatbuffers::String* s) { return s ? s->str() : std::string(); }
inline std::string_view view(const flatbuffers::String* s) {
    return s ? std::string_view(s->c_str(), s->size()) : std::string_view();
}

}  // namespace aranea::net::wire_rules
