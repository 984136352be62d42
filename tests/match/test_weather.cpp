// The storm of the "Local" scene: each weather kind over a minute of game time.
#include <set>

#include "match/relampago.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "scenes/local/local_fixture.h"

using namespace aranea;
using testing_local::LocalScene;

namespace {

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
        for (int i = 0; i < 4; ++i)
            rel->s_truenos.push_back(audio::AudioClip::from_samples(std::vector<int16_t>(22050 * 3, 100), 1, 22050,
                                                                    "thunder" + std::to_string(i)));
    }
    struct Seen {
        bool white = false, rain_ever = false, bolt_ever = false, thunder = false;
        double first_flash = -1;
    };
    Seen watch(float seconds) {
        Seen s;
        const double t0 = world_->time().time();
        for (int i = 0; i < int(seconds / testing_local::kFrame); ++i) {
            tick();
            if (render::RenderSettings::ambient_light().r > 0.9f) {
                s.white = true;
                if (s.first_flash < 0) s.first_flash = world_->time().time() - t0;
            }
            s.rain_ever |= rel->raining();
            s.bolt_ever |= rel->bolt_visible();
            if (auto* th = rel->thunder()) s.thunder |= th->is_playing();
        }
        return s;
    }
};

}  // namespace

TEST_F(Weather, EachKindBehavesAsDrawn) {
    for (int kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        rel->rayosoff();
        rel->rain(false);
        rel->swtiempotormenta1 = false;
        rel->randomizer = 0;
        rel->tiemporayo = 0;
        rel->tiempo = rel->tiempo2 = rel->tiempo3 = 0;
        rel->Quetiempo = kind;
        const int flashes_before = rel->flashes();
        rel->rayoson();
        if (match::WeatherBase::is_storm(kind)) {
            EXPECT_TRUE(rel->raining()) << "a storm starts its rain at once";
            EXPECT_GE(rel->tiempomax, 10.0f);
            EXPECT_LE(rel->tiempomax, 30.0f);
        }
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
    for (int i = 0; i < 200; ++i) {
        rel->iniciarTiempo();
        kinds.insert(rel->Quetiempo);
        rel->rayosoff();
    }
    EXPECT_EQ(kinds.size(), 8u);
    start_match(1, 1);
    d_->heridasSi(100);
    run(1.1f);
    EXPECT_FALSE(rel->sw);
    EXPECT_FALSE(rel->swtormenta);
}
