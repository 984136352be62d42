// The match chat: a panel with the last six lines, a text field and a send button, and a chat
// button that blinks while an unread line waits.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::multiplayer {

class Sala;

class Chat : public core::ComponentOf<Chat> {
public:
    static constexpr int max_lines = 6;
    static constexpr float blink_on = 1.0f;     // s the button shows in a blink cycle
    static constexpr float blink_cycle = 2.0f;  // s of one blink cycle

    // Settings.
    core::Ref<core::Object> boton_chat, PanelChat, Paneljugadores, PanelRadar, CamaraRadar, Texto;
    core::Ref<core::Object> mensaje;  // carries ui::InputField
    Sala* sala = nullptr;

    // State.
    std::vector<std::string> messagesPlayer;
    bool swchat = false;
    bool swavisochat = false;
    float tiempo = 0;
    std::string m_nombreP;

    void start() override;
    void update() override;

    // The chat button: opens or closes the panel and stops the blinking.
    void Ver_chat();
    // The send button: sends the typed line (nothing for an empty field) and empties the field.
    void chatenvia();
    void RPC_chat(const std::string& men_chat) { chatrecibe(men_chat); }
    void chatrecibe(const std::string& message);
    void mensajes(const std::string& mensaje);
    // The text the panel shows for the current lines.
    std::string texto_lineas() const;
};

}  // namespace aranea::multiplayer
