/*
 * Reads message arguments by position and falls back to a default when the position is past the
 * end or holds another type.
 */
#include "multiplayer/sala.h"

namespace aranea::multiplayer {

int arg_int(const std::vector<net::Arg>& args, std::size_t i, int fallback) {
    if (i >= args.size()) return fallback;
    // The stored type must match exactly: a number held as text or as another numeric type is not
    // converted and gives the fallback.
    if (auto* v = std::get_if<std::int32_t>(&args[i])) return *v;
    return fallback;
}

std::string arg_string(const std::vector<net::Arg>& args, std::size_t i) {
    if (i >= args.size()) return {};
    if (auto* v = std::get_if<std::string>(&args[i])) return *v;
    return {};
}

int arg_player(const std::vector<net::Arg>& args, std::size_t i) {
    if (i >= args.size()) return 0;
    if (auto* v = std::get_if<net::PlayerRef>(&args[i])) return v->actor;
    return 0;
}

}  // namespace aranea::multiplayer
