// The network nickname: the stored nickname followed by the flag index in at least three digits.
#pragma once
#include <string>

namespace aranea::multiplayer {

// "Ana" with flag 7 -> "Ana007". flag outside 0..999 is clamped into it.
std::string nickname_jugar(const std::string& nick, int flag);
// The name screens show: the network nickname without its last three characters.
std::string nombre_visible(const std::string& network_nick);
// The flag index read from the last three characters; 0 when they are not digits.
int bandera_de(const std::string& network_nick);

}  // namespace aranea::multiplayer
