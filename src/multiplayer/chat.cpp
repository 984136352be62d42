#include "multiplayer/chat.h"

#include "multiplayer/nickname.h"
#include "multiplayer/sala.h"
#include "multiplayer/ui_util.h"
#include "multiplayer/eventos_red.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/input_field.h"

namespace aranea::multiplayer {

void Chat::start() {
    swchat = false;
    swavisochat = false;
    tiempo = 0;
    m_nombreP.clear();
    mostrar(PanelChat, false);
    // The author is the room's name for the sender: whatever "[name]-" the line begins with
    // gives way to it.
    if (sala)
        sala->registrar("RPC_chat", [this](const Llamada& c) {
            std::string text = arg_string(c.args, 0);
            if (!text.empty() && text[0] == '[')
                if (auto close = text.find("]-"); close != std::string::npos) text = text.substr(close + 2);
            if (text.empty()) return;
            for (const auto& p : sala->jugadores())
                if (p.actor == c.sender) RPC_chat("[" + nombre_visible(p.nickname) + "]-" + text);
        });
}

void Chat::Ver_chat() {
    m_nombreP = core::Preferences::current().get_string("NickName", "");
    swavisochat = false;
    tiempo = 0;
    // Blinking may have stopped in its dark half, and update no longer touches the image once the
    // flag is down, so it is shown again here.
    imagen_activa(boton_chat, true);
    if (swchat) {
        mostrar(Paneljugadores, true);
        mostrar(PanelChat, false);
        swchat = false;
    } else {
        mostrar(Paneljugadores, false);
        mostrar(PanelRadar, false);
        if (CamaraRadar)
            if (auto* c = CamaraRadar->get<render::Camera>()) c->set_enabled(false);
        mostrar(PanelChat, true);
        swchat = true;
    }
}

void Chat::chatenvia() {
    auto* field = mensaje ? mensaje->get<ui::InputField>() : nullptr;
    if (!field) return;
    const std::string text = field->text();
    if (!text.empty()) {
        const std::string line = "[" + m_nombreP + "]-" + text;
        // The target leaves out this device, so the line is added locally below. That path skips
        // chatrecibe, and one's own line never starts the blinking.
        if (sala) (void)sala->llamar("RPC_chat", net::Target::OthersBuffered, {line});
        mensajes(line);
    }
    field->set_text("");
}

void Chat::chatrecibe(const std::string& message) {
    if (message.empty()) return;
    if (!swchat) swavisochat = true;
    mensajes(message);
}

void Chat::mensajes(const std::string& line) {
    messagesPlayer.push_back(line);
    if (int(messagesPlayer.size()) > max_lines) messagesPlayer.erase(messagesPlayer.begin());
    poner_texto(Texto, texto_lineas());
    eventos::chat(line);
}

// Each line but the sixth gets a line break: two lines give "a\nb\n", six end without one.
std::string Chat::texto_lineas() const {
    std::string out;
    for (std::size_t i = 0; i < messagesPlayer.size(); ++i) {
        out += messagesPlayer[i];
        if (i < max_lines - 1) out += "\n";
    }
    return out;
}

void Chat::update() {
    if (!swavisochat) return;
    tiempo += world().time().delta();
    // Shown at 0.5 s, hidden at 1.5 s, restarted once past 2 s.
    imagen_activa(boton_chat, tiempo < blink_on);
    if (tiempo > blink_cycle) tiempo = 0;
}

}  // namespace aranea::multiplayer
