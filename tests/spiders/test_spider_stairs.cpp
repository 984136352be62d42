// Spiders and stairs with real physics and navigation: a spider follows the soldier up a flight
// without stalling at its top, and one below him on the flight gets into bite range.
#include "soldier/local_match.h"

#include <algorithm>
#include <cstdio>

#include "platform/nav/nav_agent.h"

namespace aranea::test {
namespace {

// A straight flight with a landing and side rails is built from blocks, and a spider is sent up it
// towards the soldier. One test puts him at three places on the flight and wants a bite each time;
// the other puts him on the landing and times the spider's pauses on the way. A table of cases
// then checks reach_distance on its own, the measure of how far a spider is from the soldier when
// their heights differ.
constexpr glm::vec3 kFoot{10.0f, 0.0f, 150.0f};  // bottom of the flight, which climbs along +x
constexpr float kRun = 4.5f, kRise = 3.0f;
constexpr int kSteps = 18;

class StairSpiders : public LocalMatch {
protected:
    void SetUp() override {
        LocalMatch::SetUp();
        // Each step is a solid block from the floor up, 0.25 m deep and about 0.167 m higher than
        // the one before. The last one ends at x 14.5 with its top at 3 m, flush with the landing.
        for (int i = 0; i < kSteps; ++i) {
            const float x0 = kFoot.x + kRun * float(i) / kSteps, x1 = kFoot.x + kRun * float(i + 1) / kSteps;
            add_block({x0, 0, kFoot.z - 1}, {x1, kRise * float(i + 1) / kSteps, kFoot.z + 1});
        }
        // The landing the flight arrives on, and rails either side of the flight.
        add_block({kFoot.x + kRun, kRise - 0.2f, kFoot.z - 5}, {kFoot.x + kRun + 8, kRise, kFoot.z + 5});
        // The rails stand from the floor to 1 m above the landing, so the flight can only be
        // entered at its ends.
        add_block({kFoot.x, 0, kFoot.z - 1.3f}, {kFoot.x + kRun, kRise + 1, kFoot.z - 1});
        add_block({kFoot.x, 0, kFoot.z + 1}, {kFoot.x + kRun, kRise + 1, kFoot.z + 1.3f});
        build({SpawnRows{{{-40, 0, 100}, {40, 0, 100}, {-40, 0, 190}, {40, 0, 190}}}});
        start_match(1);
        // At half a point every 0.15 s, one spider takes under 27 points in 8 s, so 100 lasts
        // through a case without refilling.
        director->lavida = 100;
    }
    // Puts the soldier's feet at p and lets him settle.
    void stand_soldier(const glm::vec3& feet) {
        // The extra 0.05 starts him just above the ground, to drop onto it rather than begin sunk
        // into it.
        player->transform().set_position(feet + glm::vec3(0, 1.05f, 0));
        tick(0.2f);
    }
    // Treats the flight as a smooth ramp: x 12.25, halfway along, gives 1.5. Before the foot it
    // stays 0 and past the top kRise.
    float on_flight_height(float x) const { return kRise * std::clamp((x - kFoot.x) / kRun, 0.0f, 1.0f); }
};

TEST_F(StairSpiders, ASpiderBelowTheSoldierOnTheFlightBites) {
    for (float up : {2.0f, 3.0f, 3.8f}) {
        SCOPED_TRACE("soldier " + std::to_string(up) + " m along the flight");
        const float x = kFoot.x + up;
        // The height is read 0.4 m farther up so that he starts above the step under him. At 2 m
        // along this gives 1.6, while that step's top is at 1.5.
        stand_soldier({x, on_flight_height(x + 0.4f), kFoot.z});
        spiders::AiSpider2* s = spiders[0];
        s->nueva_posicion({kFoot.x - 3, 0, kFoot.z});
        const float before = director->lavida;
        float nearest = 100;
        for (int i = 0; i < 400; ++i) {  // 8 s
            tick(kStep);
            // The closest approach is kept because the spider may be in reach for a moment and
            // then be pushed off again.
            nearest = std::min(nearest, s->distance);
        }
        EXPECT_LE(nearest, s->distancia1) << "the spider parks out of bite range";
        EXPECT_LT(director->lavida, before) << "no bite";
        director->lavida = 100;
    }
}

TEST_F(StairSpiders, ASpiderFollowsUpTheFlightWithoutStallingAtItsTop) {
    stand_soldier({kFoot.x + kRun + 5, kRise, kFoot.z});
    spiders::AiSpider2* s = spiders[0];
    s->nueva_posicion({kFoot.x - 12, 0, kFoot.z + 3});
    glm::vec3 last = s->transform().position();
    float still = 0, longest = 0, t = 0;
    for (; t < 20 && s->distance > s->distancia1; t += kStep) {
        tick(kStep);
        const glm::vec3 now = s->transform().position();
        // With steps of 0.02 s the limit is 4 mm per step, or 0.2 m per second.
        if (glm::distance(now, last) < 0.2f * kStep) {
            still += kStep;
            longest = std::max(longest, still);
        } else {
            still = 0;
        }
        last = now;
    }
    EXPECT_LE(s->distance, s->distancia1) << "the spider never reached the soldier on the landing; stood at "
                                         << last.x << "," << last.y << "," << last.z;
    EXPECT_LT(longest, 2.0f) << "the spider stood still on its way";
}

}  // namespace
}  // namespace aranea::test

namespace aranea::test {
namespace {

// Slightly below the soldier's feet, the height part is held at the pivot height: half a metre
// down is really 1.5 below his centre but counts as 1. A whole floor below keeps its true 4, and a
// spider above keeps its true 0.5. With a pivot of 0.8 the feet are at 3.2, so 2.7 is again half a
// metre down and counts as 0.8.
TEST(ReachDistance, OnlyAFlightBelowCountsAsTheSoldiersLevel) {
    struct Case { const char* what; glm::vec3 spider; float pivot; float want; };
    const glm::vec3 soldier{0, 4.0f, 0};  // feet at 3 m
    const Case cases[] = {
        {"level, beside him", {1.2f, 3.0f, 0}, 1.0f, std::sqrt(1.2f * 1.2f + 1.0f)},
        {"half a metre down the flight", {1.0f, 2.5f, 0}, 1.0f, std::sqrt(1.0f + 1.0f)},
        {"a floor below, under him", {0.5f, 0.0f, 0}, 1.0f, std::sqrt(0.25f + 16.0f)},
        {"above him", {1.0f, 4.5f, 0}, 1.0f, std::sqrt(1.0f + 0.25f)},
        {"a smaller soldier, down the flight", {1.0f, 2.7f, 0}, 0.8f, std::sqrt(1.0f + 0.64f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(spiders::reach_distance(soldier, c.spider, c.pivot), c.want, 1e-4f) << c.what;
}

}  // namespace
}  // namespace aranea::test
