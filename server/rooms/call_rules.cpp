#include "server/rooms/call_rules.h"

#include <cctype>
#include <variant>

namespace aranea::rooms {

namespace {

using E = CallEffect;
using S = CallSender;
using T = CallTo;

// The calls the game sends; argument positions as the game packs them. A goal is a claim to
// the master, whose device judges it; only his verdict, once a room, ends the match.
constexpr CallRule kRules[] = {
    // method                     from          once   nick player seat to              effect
    {"RPC_trofeo",                S::Master,    true,  -1,  -1,   -1,  T::Any,       E::StartsMatch},
    {"RPC_tiempo",                S::Master,    true,  -1,  -1,   -1,  T::Any,       E::None},
    {"RPC_candado1",              S::AnyMember, true,  -1,  -1,   -1,  T::Any,       E::None},
    {"RPC_candado2",              S::AnyMember, true,  -1,  -1,   -1,  T::Any,       E::None},
    {"RPC_puntos",                S::AnyMember, false, 0,   -1,   -1,  T::Any,       E::None},
    {"RPC_meta",                  S::AnyMember, false, 0,   -1,   -1,  T::Master,    E::None},
    {"RPC_juegoterminado",        S::Master,    true,  -1,  -1,   0,   T::AllKept,   E::EndsMatch},
    {"RPC_ReceivePing",           S::AnyMember, false, -1,  0,    -1,  T::Any,       E::None},
    {"RPC_RequestMasterClient",   S::AnyMember, false, -1,  0,    -1,  T::Any,       E::None},
    {"RPC_MasterClientGranted",   S::Master,    false, -1,  -1,   -1,  T::OnePlayer, E::GrantsMaster},
    {"RPC_chat",                  S::AnyMember, false, -1,  -1,   -1,  T::Any,       E::StampsAuthor},
    {"RPC_jugador_d",             S::ViewOwner, false, -1,  -1,   -1,  T::Any,       E::None},
    {"RPC_Arana_d",               S::ViewOwner, false, -1,  -1,   -1,  T::Any,       E::None},
    {"RPC_color",                 S::ViewOwner, false, -1,  -1,   -1,  T::Any,       E::None},
    {"RPC_tiros",                 S::AnyMember, false, -1,  -1,   -1,  T::Any,       E::None},
};

template <class T>
const T* arg_at(const std::vector<net::Arg>* args, int i) {
    if (!args || i < 0 || std::size_t(i) >= args->size()) return nullptr;
    return std::get_if<T>(&(*args)[std::size_t(i)]);
}

// The game's network nicknames end in three flag digits that are not part of the shown name.
std::string shown_name(const std::string& nickname) {
    if (nickname.size() > 3) {
        bool flag = true;
        for (std::size_t i = nickname.size() - 3; i < nickname.size(); ++i)
            flag = flag && std::isdigit(static_cast<unsigned char>(nickname[i]));
        if (flag) return nickname.substr(0, nickname.size() - 3);
    }
    return nickname;
}

}  // namespace

const CallRule* call_rule(std::string_view method) {
    for (const CallRule& r : kRules)
        if (method == r.method) return &r;
    return nullptr;
}

std::string judge_call(const CallRule& rule, const CallFacts& f) {
    switch (rule.from) {
        case S::AnyMember: break;
        case S::Master:
            if (!f.sender_is_master) return "master only";
            break;
        case S::ViewOwner:
            if (!f.sender_owns_view) return "view owner only";
            break;
    }
    if (rule.once_a_room && f.already_sent) return "once a room";
    switch (rule.to) {
        case T::Any: break;
        case T::OnePlayer:
            if (f.target != net::Target::Player) return "one player only";
            break;
        case T::Master:
            if (f.target != net::Target::MasterClient) return "the master only";
            break;
        case T::AllKept:
            if (f.target != net::Target::AllBuffered) return "everyone, kept";
            break;
    }
    if (rule.nickname_arg >= 0) {
        const std::string* named = arg_at<std::string>(f.args, rule.nickname_arg);
        if (!named || !f.nickname || *named != *f.nickname) return "must name its sender";
    }
    if (rule.player_arg >= 0) {
        const net::PlayerRef* p = arg_at<net::PlayerRef>(f.args, rule.player_arg);
        if (!p || p->actor != f.sender) return "must name its sender";
    }
    if (rule.seated_arg >= 0) {
        const std::string* named = arg_at<std::string>(f.args, rule.seated_arg);
        if (!named || !f.seated || !f.seated(*named)) return "must name a player of the room";
    }
    return {};
}

std::string stamp_chat_line(const std::string& line, const std::string& nickname, std::size_t max_bytes) {
    std::string text = line;
    if (!text.empty() && text[0] == '[') {
        auto close = text.find("]-");
        if (close != std::string::npos) text = text.substr(close + 2);
    }
    std::string out = "[" + shown_name(nickname) + "]-" + text;
    if (out.size() > max_bytes) {
        std::size_t cut = max_bytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

}  // namespace aranea::rooms
