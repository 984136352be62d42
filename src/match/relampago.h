// The storm of a single-player match: clear, lightning flashes, or storms with rain that
// alternate with pauses; flashes light the scene's ambient white with a bolt and thunder.
#pragma once
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::audio { class AudioClip; class AudioSource; }
namespace aranea::render { class ParticleSystem; }

namespace aranea::match {

struct StormTunables {
    static constexpr float flicker_speed = 0.07f;           // s between a flash's end and the next draw
    static constexpr float flash_min = 0.01f, flash_max = 0.09f;  // s, flash length
    static constexpr int flash_draw = 200;                  // 1 in this many draws flashes
    static constexpr float storm_min = 10, storm_max = 30;  // s, rain
    static constexpr float pause_min = 10, pause_max = 40;  // s, pause between storms
    static constexpr int bolts_drawn = 15;                  // bolts a flash picks from
    static constexpr int thunders_drawn = 4;
    // Rain around the soldier: drops start this high above the eye and fall through it.
    static constexpr float rain_above_eye = 6.0f;     // m
    static constexpr float rain_area = 18.0f;         // m, side of the square the drops start in
    static constexpr float rain_rate = 1400.0f;       // drops per second at high quality
    static constexpr float roof_probe = 40.0f;        // m, how far up a roof is looked for
};

// Weather state and the steps both match scenes share.
class WeatherBase : public core::Component {
public:
    float flickerSpeed = StormTunables::flicker_speed;
    float tiempo2 = 0, tiempo3 = 0, tiemporayo = 0;
    int randomizer = 0;
    std::vector<core::Ref<core::Object>> rayos1;  // at least 15 bolts
    int ind1 = 0;
    core::Ref<core::Object> myrayo1;
    int Quetiempo = 0;           // weather kind 0..7
    bool sw = false;             // lightning mode
    bool swtormenta = false;     // storm mode
    float tiempo = 0, tiempomax = 0;
    bool swtiempotormenta1 = false;
    float tiempoturmenta1 = 0, tiempomaxtor1 = 0;
    bool swrayo = false;
    float tmp_rayo = 0;
    core::Ref<core::Object> Mylluvia;  // rain sound and rain particles
    std::vector<std::shared_ptr<audio::AudioClip>> s_truenos;  // at least 4

    // Kinds: 0, 7 clear; 1, 3, 5 lightning; 2, 4, 6 storm cycle.
    static bool is_clear(int kind) { return kind == 0 || kind == 7; }
    static bool is_lightning(int kind) { return kind == 1 || kind == 3 || kind == 5; }
    static bool is_storm(int kind) { return kind == 2 || kind == 4 || kind == 6; }

    // Hides the current bolt and picks another of the first 15.
    void nuevosrayos();
    // Lightning and storm off, dark light, bolt hidden, thunder stopped; rain and a running
    // pause stay.
    void rayosoff();
    void rain(bool on);
    bool raining() const;
    // Shapes a particle system as this weather's rain: drops falling straight down at eye level.
    static void shape_rain(render::ParticleSystem& p);
    // Keeps the rain centred above `eye` (world metres) and sheltered under a roof: while
    // something solid is above the eye no new drops start, though the storm goes on.
    void follow_rain(const glm::vec3& eye);
    bool rain_sheltered() const { return sheltered_; }
    bool bolt_visible() const;
    int flashes() const { return flashes_; }
    audio::AudioSource* thunder() const;

protected:
    void opening();
    void show_bolt(bool on);
    void dark();
    void white();
    // One flash step (lightning and storm modes); thunder only when asked.
    void flash_step(bool thunder);
    void after_flash_flicker();
    int flashes_ = 0;
    bool sheltered_ = false;
};

class Relampago : public core::ComponentOf<Relampago, WeatherBase> {
public:
    void awake() override;
    void update() override;
    // Draws the weather kind and starts it.
    void iniciarTiempo();
    // Starts the weather of the current kind.
    void rayoson();
};

}  // namespace aranea::match
