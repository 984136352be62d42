#include "match/relampago1.h"

#include "multiplayer/sala.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_settings.h"

namespace aranea::match {

void relampago1::ajustes_de(const WeatherBase& o) {
    flickerSpeed = o.flickerSpeed;
    rayos1 = o.rayos1;
    myrayo1 = o.myrayo1;
    Mylluvia = o.Mylluvia;
    s_truenos = o.s_truenos;
}

void relampago1::start() {
    if (sala)
        sala->registrar("RPC_tiempo", [this](const multiplayer::Llamada& c) {
            if (sala->de_master(c.sender, c.method)) RPC_tiempo(multiplayer::arg_int(c.args, 0, -1));
            else core::log_warning("rooms", "weather from actor " + std::to_string(c.sender) + ", not the master: ignored");
        });
}

void relampago1::iniciarTiempo() {
    const int kind = world().presentation_random().range(0, 8);
    if (sala) (void)sala->llamar("RPC_tiempo", net::Target::AllBuffered, {std::int32_t(kind)});
    else RPC_tiempo(kind);
}

void relampago1::RPC_tiempo(int Qtiempo) {
    if (Qtiempo < 0 || Qtiempo > 7) return;
    Quetiempo = Qtiempo;
    swrayo = false;
    tmp_rayo = 0;
    dark();
    rayoson();
}

}  // namespace aranea::match
