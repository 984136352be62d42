// The single-player soldier "Player": moved by the "Joystick" stick and turned by the
// "Touchpad" look pad every physics step; fires, throws and raises the sight on request.
#pragma once
#include "soldier/soldier_base.h"

namespace aranea::match { class NuevaArana1; }

namespace aranea::soldier {

class CarControlerSingle1 : public core::ComponentOf<CarControlerSingle1, SoldierBase> {
public:
    core::Ref<core::Object> NuevaArana;  // the director's object (scene)
    match::NuevaArana1* nuevaarana1 = nullptr;
    int disparo = 0;  // 1: fire at the next physics step

    static constexpr float strike_extra = 2;  // s added to the flight once a strike is reported

    // SoldierLink: a shot, a throw request, the sight, the stop at the end of the match.
    void eldisparo() override { disparo = 1; }
    void Granada() override { granada = 1; }
    void pararsoldado() override { comenzar = false; }

    void start() override;
    void fixed_update() override;

protected:
    match::DirectorBase* director() const override;
    void padlock_shot(int which) override;
    void give_count(core::Object& spider, int count) override;
    void on_release() override;
    float strike_bonus() const override { return strike_extra; }
    void on_grenade_cleared() override;
    void on_throw_cut() override;
};

}  // namespace aranea::soldier
