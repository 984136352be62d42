/*
 * Packs a flag index into the end of a nickname and takes the two apart again by the fixed width
 * of three characters.
 */
#include "multiplayer/nickname.h"

#include <algorithm>
#include <cstdio>

namespace aranea::multiplayer {

std::string nickname_jugar(const std::string& nick, int flag) {
    char digits[8];
    // Clamping keeps the number at exactly three digits: -5 gives "000", 1500 gives "999".
    std::snprintf(digits, sizeof digits, "%03d", std::clamp(flag, 0, 999));
    return nick + digits;
}

std::string nombre_visible(const std::string& network_nick) {
    return network_nick.size() <= 3 ? std::string() : network_nick.substr(0, network_nick.size() - 3);
}

int bandera_de(const std::string& network_nick) {
    if (network_nick.size() < 3) return 0;
    int v = 0;
    // "Ana007" reads 0, 0, 7 and gives 7; one non-digit among the three gives 0.
    for (std::size_t i = network_nick.size() - 3; i < network_nick.size(); ++i) {
        char c = network_nick[i];
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace aranea::multiplayer
