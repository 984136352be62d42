// Who may send which of the match's calls, how often, and what it must name: one table, read
// by the shard before it relays a call. Calls the table does not name pass as they are.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/room_types.h"

namespace aranea::rooms {

enum class CallSender {
    AnyMember,
    Master,     // the master of the moment
    ViewOwner,  // the owner of the view the call goes through (the master for shared views)
};

// What an accepted call does to the room beyond being relayed.
enum class CallEffect { None, StartsMatch, EndsMatch, GrantsMaster, StampsAuthor };

// Whom the call must go to.
enum class CallTo {
    Any,
    OnePlayer,
    Master,   // the master alone, and not kept for later joiners
    AllKept,  // everyone, and kept in the room's history
};

struct CallRule {
    const char* method;
    CallSender from;
    bool once_a_room;             // later ones are dropped
    int nickname_arg;             // index of a string that must be the sender's nickname; -1 none
    int player_arg;               // index of a player that must be the sender; -1 none
    int seated_arg;               // index of a string that must name a seat of the room; -1 none
    CallTo to;
    CallEffect effect;
};

// The rule for `method`, or null when the table names no such call.
const CallRule* call_rule(std::string_view method);

// What the shard knows of one call when it judges it.
struct CallFacts {
    int sender = 0;
    bool sender_is_master = false;
    bool sender_owns_view = false;
    const std::string* nickname = nullptr;  // the sender's, from its seat
    net::Target target = net::Target::All;
    const std::vector<net::Arg>* args = nullptr;
    bool already_sent = false;  // a once-a-room call that the room has already had
    // True when a nickname holds a seat of the room, present or held for its return.
    std::function<bool(const std::string&)> seated;
};

// Empty when the call may pass; otherwise the refusal's reason, a short fixed phrase.
std::string judge_call(const CallRule& rule, const CallFacts& facts);

// The chat line as the room shows it: the author from the sender's nickname, whatever the text
// claimed. Lines are "[author]-text", cut to `max_bytes` on a character boundary.
std::string stamp_chat_line(const std::string& line, const std::string& nickname, std::size_t max_bytes);

}  // namespace aranea::rooms
