// The storm of the "Local" scene: each weather kind over a minute of game time.
#include <cmath>
#include <set>

#include "match/relampago.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

// These tests drive the Relampago component by setting its fields or letting it draw a kind, then
// step the world and sample light, rain, bolts and thunder. SetUp finds the component and swaps in
// long thunder clips. The component and the ambient light keep their state between steps, so tests
// switch the weather off before setting up the next case.
class Weather : public LocalScene {
protected:
    match::Relampago* rel = nullptr;
    void SetUp() override {
        LocalScene::SetUp();
        rel = find("Relampago")->get<match::Relampago>();
        ASSERT_NE(rel, nullptr);
        ASSERT_GE(rel->rayos1.size(), 15u);
        // Thunder long enough to overlap flashes.
        rel->s_truenos.clear();
        // 22050 * 3 samples at 22050 a second make 3 s of constant, non-zero sound.
        for (int i = 0; i < 4; ++i)
            rel->s_truenos.push_back(audio::AudioClip::from_samples(std::vector<int16_t>(22050 * 3, 100), 1, 22050,
                                                                    "thunder" + std::to_string(i)));
    }
    // The flags stay set once seen in any sampled frame. first_flash is in game seconds from the
    // start of the watch and stays -1 without a flash, which fails the lower bound in the test.
    struct Seen {
        bool white = false, rain_ever = false, bolt_ever = false, thunder = false;
        double first_flash = -1;
    };
    Seen watch(float seconds) {
        Seen s;
        const double t0 = world_->time().time();
        // The cast drops a partial frame. Sampling follows the tick, so a flash is noted at the
        // end of the frame that shows it.
        for (int i = 0; i < int(seconds / testing_local::kFrame); ++i) {
            tick();
            if (render::RenderSettings::ambient_light().r > 0.9f) {
                s.white = true;
                if (s.first_flash < 0) s.first_flash = world_->time().time() - t0;
            }
            s.rain_ever |= rel->raining();
            s.bolt_ever |= rel->bolt_visible();
            // No thunder source yet counts as silence.
            if (auto* th = rel->thunder()) s.thunder |= th->is_playing();
        }
        return s;
    }
};

}  // namespace

TEST_F(Weather, EachKindBehavesAsDrawn) {
    for (int kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // One component serves all eight kinds, so the last kind is stopped and its timers and
        // flags cleared before Quetiempo is set and rayoson() starts the new one.
        rel->rayosoff();
        rel->rain(false);
        rel->swtiempotormenta1 = false;
        rel->randomizer = 0;
        rel->tiemporayo = 0;
        rel->tiempo = rel->tiempo2 = rel->tiempo3 = 0;
        rel->Quetiempo = kind;
        // The flash counter runs on from kind to kind, so growth is what counts.
        const int flashes_before = rel->flashes();
        rel->rayoson();
        if (match::WeatherBase::is_storm(kind)) {
            EXPECT_TRUE(rel->raining()) << "a storm starts its rain at once";
            EXPECT_GE(rel->tiempomax, 10.0f);
            EXPECT_LE(rel->tiempomax, 30.0f);
        }
        // One second past the storm's length lands in the pause: a 12 s storm is watched for 13 s,
        // and the pause lasts at least 10 s.
        const float storm = rel->tiempomax;
        Seen s = watch(match::WeatherBase::is_storm(kind) ? storm + 1.0f : 20.0f);
        if (match::WeatherBase::is_clear(kind)) {
            EXPECT_EQ(rel->flashes(), flashes_before);
            EXPECT_FALSE(s.white);
            EXPECT_FALSE(s.rain_ever);
            EXPECT_FALSE(s.bolt_ever);
            continue;
        }
        EXPECT_GT(rel->flashes(), flashes_before);
        EXPECT_TRUE(s.white);
        EXPECT_TRUE(s.bolt_ever);
        EXPECT_TRUE(s.thunder);
        EXPECT_GT(s.first_flash, 0.069);
        EXPECT_LT(s.first_flash, 0.07 + 3 * testing_local::kFrame) << "the first step is a flash";
        if (match::WeatherBase::is_lightning(kind)) {
            EXPECT_FALSE(s.rain_ever) << "lightning alone never rains";
        } else {
            EXPECT_TRUE(rel->swtiempotormenta1) << "the pause follows the storm";
            EXPECT_TRUE(rel->sw) << "lightning goes on through the pause";
            EXPECT_TRUE(rel->raining());
            const int during_pause = rel->flashes();
            const float pause = rel->tiempomaxtor1;
            EXPECT_GE(pause, 10.0f);
            EXPECT_LE(pause, 40.0f);
            // About a second of the pause has already gone, so this ends roughly 1.5 s into the
            // next storm, well before its 10 s minimum.
            watch(pause + 0.5f);
            EXPECT_GT(rel->flashes(), during_pause);
            EXPECT_TRUE(rel->swtormenta) << "a new storm after the pause";
            EXPECT_FALSE(rel->swtiempotormenta1);
        }
        rel->rayosoff();
        EXPECT_LT(render::RenderSettings::ambient_light().r, 0.3f);
        EXPECT_FALSE(rel->bolt_visible());
    }
}

TEST_F(Weather, TheMatchDrawsEveryKindAndTheEndSwitchesItOff) {
    std::set<int> kinds;
    // If the eight kinds are equally likely, 200 draws miss one about twice in 10^11 runs.
    for (int i = 0; i < 200; ++i) {
        rel->iniciarTiempo();
        kinds.insert(rel->Quetiempo);
        rel->rayosoff();
    }
    EXPECT_EQ(kinds.size(), 8u);
    start_match(1, 1);
    // A wound of 100 takes the whole life and ends the match.
    d_->heridasSi(100);
    run(1.1f);
    EXPECT_FALSE(rel->sw);
    EXPECT_FALSE(rel->swtormenta);
}

namespace {

TEST_F(Weather, RainFallsThroughTheSoldiersEyeLevelOutsideAndStopsUnderARoof) {
    start_match(1, 1);
    calm_spiders();
    render::RenderSettings::set_quality(render::GraphicsQuality::high);
    // The match drew its own weather; stop that, then force the rain.
    rel->rayosoff();
    rel->rain(true);
    auto* drops = rel->Mylluvia->get<render::ParticleSystem>();
    ASSERT_NE(drops, nullptr);
    run(1.5f);
    ASSERT_TRUE(rel->raining());
    const glm::vec3 eye = render::Camera::main(*world_)->transform().position();
    ASSERT_FALSE(rel->rain_sheltered()) << "the match starts in the open";
    EXPECT_LT(rel->Mylluvia->transform().forward().y, -0.99f) << "drops are sent down, not sideways";
    int around_eye = 0, near_soldier = 0;
    // The first count looks at height alone, the second at flat distance alone. Of 1000 drops,
    // more than 800 must lie within 10 units of the eye.
    for (const render::Particle& p : drops->particles()) {
        around_eye += std::abs(p.position.y - eye.y) < 1.0f;
        near_soldier += glm::distance(glm::vec2(p.position.x, p.position.z), glm::vec2(eye.x, eye.z)) < 10.0f;
    }
    EXPECT_GT(around_eye, 50) << "drops pass the eye";
    EXPECT_GT(near_soldier, int(drops->particle_count() * 0.8f)) << "and fall around the soldier";
    // Under the roof of the trophy's building no new drop starts; the storm itself goes on.
    teleport(d_->trofeo->transform().position() + glm::vec3(1.5f, 0, 0));
    // Long enough for drops already in the air to land.
    run(1.5f);
    EXPECT_TRUE(rel->rain_sheltered());
    EXPECT_TRUE(rel->raining());
    EXPECT_EQ(drops->particle_count(), 0) << "the last drops have landed";
}

}  // namespace
