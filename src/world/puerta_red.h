// The padlocked doors, closing zones and false doors of the multiplayer zones: the same as the
// single-player ones, but every soldier seen on this device works them, the own and the copies
// of the others (by body or by capsule).
#pragma once
#include "world/closing_zone.h"
#include "world/padlock_door.h"
#include "world/puerta_falsa_open1.h"

namespace aranea::world {

// "Player", "Jugador1".."Jugador3" or a copy's capsule "juga1".."juga3".
bool is_soldier_seen(const core::Object& body);

class Puerta1 : public core::ComponentOf<Puerta1, PadlockDoor> {
public:
    Puerta1() : ComponentOf(PadlockKind::first) {}
    void CandadoRoto() { romper_candado(); }
    bool accepts(const core::Object& body) const override { return is_soldier_seen(body); }
};

class Puerta2 : public core::ComponentOf<Puerta2, PadlockDoor> {
public:
    Puerta2() : ComponentOf(PadlockKind::second) { bloqueo = true; }
    void CandadoRoto2() { romper_candado(); }
    bool accepts(const core::Object& body) const override { return is_soldier_seen(body); }
};

class Controlpuerta1 : public core::ComponentOf<Controlpuerta1, ClosingZone> {
public:
    bool accepts(const core::Object& body) const override { return is_soldier_seen(body); }
};

class Controlpuerta2 : public core::ComponentOf<Controlpuerta2, ClosingZone> {
public:
    bool accepts(const core::Object& body) const override { return is_soldier_seen(body); }
};

// A false door every soldier swings open; it plays the clip its sound source holds.
class PuertaFalsaOpen : public core::ComponentOf<PuertaFalsaOpen> {
public:
    core::Ref<core::Object> door;  // carries the clips "entrada_open"/"entrada_close"
    void on_trigger_enter(core::Object& other) override;
    void on_trigger_exit(core::Object& other) override;
    int opened_count() const { return opened_; }
    int closed_count() const { return closed_; }
private:
    void play(const char* clip);
    int opened_ = 0, closed_ = 0;
};

}  // namespace aranea::world
