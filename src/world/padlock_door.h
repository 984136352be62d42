// Padlocked doors: a door that a soldier's touch asks to open, held shut until its padlock is
// shot, and closed again by its closing zone. Shared by the doors of both match scenes.
#pragma once
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::anim { class ClipPlayer; }
namespace aranea::audio { class AudioClip; class AudioSource; }

namespace aranea::world {

class ClosingZone;

// Which padlock a door carries: 1 opens with "abrirporton", 2 with "abrir1".
enum class PadlockKind { first, second };

class PadlockDoor : public core::Component {
public:
    explicit PadlockDoor(PadlockKind kind = PadlockKind::first) : kind_(kind) {}

    // Settings.
    core::Ref<core::Object> candado1;       // the padlock; plays "candado3" on break
    core::Ref<core::Object> candado2;       // the chain; plays "cadena3" on break
    core::Ref<core::Object> porton;         // the moving leaf
    core::Ref<core::Object> controlPuerta;  // carries this door's closing zone
    std::shared_ptr<audio::AudioClip> otrosonido1;  // door opens
    std::shared_ptr<audio::AudioClip> otrosonido2;  // door closes

    // State.
    int sw1 = 0;               // 1: a soldier touched the door and it has not opened yet
    bool bloqueo = false;      // second-padlock doors: set at creation, opening needs it
    bool candadoRoto = false;  // the padlock is broken

    void awake() override;
    void update() override;
    void on_trigger_enter(core::Object& other) override;

    // Breaks the padlock: clips, the broken part rides on the leaf from now on.
    void romper_candado();
    // Closes the door (sound and clip); called by the closing zone.
    void cerrarPuerta();
    // Soldier bodies this door reacts to.
    virtual bool accepts(const core::Object& body) const;

    PadlockKind kind() const { return kind_; }
    const char* open_clip() const { return kind_ == PadlockKind::first ? "abrirporton" : "abrir1"; }
    const char* close_clip() const { return kind_ == PadlockKind::first ? "cerrarporton" : "cerrar1"; }
    ClosingZone* control() const;
    // Times the leaf was told to open / close (tests and the event log read them).
    int opened_count() const { return opened_; }
    int closed_count() const { return closed_; }

private:
    void play(const std::shared_ptr<audio::AudioClip>& clip, const char* anim);
    PadlockKind kind_;
    int opened_ = 0, closed_ = 0;
};

// The first padlocked door of the single-player zone (tag "Candado1" on its padlock).
class Puerta11 : public core::ComponentOf<Puerta11, PadlockDoor> {
public:
    Puerta11() : ComponentOf(PadlockKind::first) {}
    void CandadoRoto() { romper_candado(); }
};

// The second padlocked door of the single-player zone; only the own soldier opens it.
class Puerta22 : public core::ComponentOf<Puerta22, PadlockDoor> {
public:
    Puerta22() : ComponentOf(PadlockKind::second) { bloqueo = true; }
    void CandadoRoto2() { romper_candado(); }
    bool accepts(const core::Object& body) const override;
};

}  // namespace aranea::world
