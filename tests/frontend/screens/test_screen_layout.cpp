// Every screen a player meets, in the real scenes at three screen shapes: no two visible
// widgets or texts intersect, every text fits its box and every label sits on its button.
#include <gtest/gtest.h>

#include "frontend/screens/screen_check.h"
#include "frontend/screens/screen_states.h"
#include "platform/ads/advert_layer.h"
#include "platform/ui/text_shaper.h"

using namespace aranea;
using namespace aranea::test_screens;

namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1280, 720}, {2400, 1080}, {1024, 768}};

ui::TextShaper& shaper() {
    static ui::TextShaper s;
    return s;
}

// The menu shows the banner once the consent is answered; a match shows it on its end screen
// and with the leave question.
bool banner_shows(const ScreenState& st) {
    if (st.scene == "Menu") return st.consent_answered;
    return st.name == "local_lost" || st.name == "juego_end" || st.name.rfind("local_leave", 0) == 0;
}

class ScreenLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(ScreenLayout, NothingOverlapsAndEveryTextFits) {
    ASSERT_TRUE(shaper().ready()) << "no fonts";
    const ScreenState* st = screen_state(GetParam());
    ASSERT_NE(st, nullptr);
    ScreenWorld s(st->scene, kSizes[0].w, kSizes[0].h, false, st->left_handed, st->consent_answered);
    ASSERT_TRUE(s.ok()) << s.why();
    st->enter(s);
    for (Size sz : kSizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        s.resize(sz.w, sz.h);
        const auto seen = seen_on_screen(s.world(), shaper());
        EXPECT_GE(seen.size(), 2u) << "the screen shows almost nothing";
        for (const std::string& f : layout_faults(seen, shaper())) ADD_FAILURE() << f;
        // Where the advert banner shows, nothing a player reads or taps lies under it.
        if (banner_shows(*st)) {
            const render::Rect b = advert::AdvertLayer::banner_area(sz.w, sz.h);
            for (const Seen& v : seen)
                if (v.rect.x < b.x + b.width - 1 && b.x < v.rect.x + v.rect.width - 1 && v.rect.y < b.y + b.height - 1)
                    ADD_FAILURE() << v.name << " lies under the banner";
        }
    }
}

std::vector<std::string> names() {
    std::vector<std::string> v;
    for (const ScreenState& s : screen_states()) v.push_back(s.name);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayout, ::testing::ValuesIn(names()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
