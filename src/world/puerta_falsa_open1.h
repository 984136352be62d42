// A false door: swings open while the own soldier enters its volume, closes when he leaves.
#pragma once
#include <memory>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::audio { class AudioClip; }

namespace aranea::world {

class PuertaFalsaOpen1 : public core::ComponentOf<PuertaFalsaOpen1> {
public:
    core::Ref<core::Object> door;                    // carries the clips "entrada_open"/"entrada_close"
    std::shared_ptr<audio::AudioClip> otrosonido2;   // played with each clip

    void on_trigger_enter(core::Object& other) override;
    void on_trigger_exit(core::Object& other) override;
    int opened_count() const { return opened_; }
    int closed_count() const { return closed_; }

private:
    void play(const char* clip);
    int opened_ = 0, closed_ = 0;
};

}  // namespace aranea::world
