// The back key in every scene: with a panel shown it closes that panel and nothing else happens;
// with none, the scene does its own step (the menu quits, a match asks whether to leave).
#include <gtest/gtest.h>

#include "frontend/screens/screen_states.h"
#include "platform/core/device.h"
#include "platform/core/world.h"

using namespace aranea;
using namespace aranea::test_screens;

namespace {

struct BackCase {
    const char* state;       // a screen state of the screens table
    const char* closes;      // the panel the key must hide ("" none)
    const char* then_shown;  // what shows after it
    const char* not_shown;   // what must not show after it ("" none)
    bool quits;
};

const BackCase kCases[] = {
    {"menu_ranking_full", "Panelranking", "PanelPricipal", "", false},
    {"menu_records", "Panelrecord", "PanelPricipal", "", false},
    {"menu_avatars", "Panelavatar", "PanelPricipal", "", false},
    {"menu_flags", "Panelbanderas", "PanelPricipal", "", false},
    {"menu_icons", "PanelIconos", "PanelPricipal", "", false},
    {"menu_settings", "PanelAjustes", "PanelPricipal", "", false},
    {"menu_main", "", "PanelPricipal", "", true},
    {"local_settings", "PanelAjustes", "canvasjuego", "panelexit", false},
    {"local_leave_settings", "PanelAjustes", "panelexit", "", false},
    {"local_bare", "", "panelexit", "", false},
    {"juego_chat", "PanelChat", "canvasjuego", "panelexit", false},
    {"juego_rooms_1", "PanelZonas", "MenuCampos", "", false},
};

class BackKey : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackKey, ClosesTheShownPanelFirst) {
    const BackCase& c = GetParam();
    const ScreenState* st = screen_state(c.state);
    ASSERT_NE(st, nullptr);
    ScreenWorld s(st->scene, 1280, 720, false, st->left_handed, st->consent_answered);
    ASSERT_TRUE(s.ok()) << s.why();
    st->enter(s);
    if (*c.closes) {
        ASSERT_TRUE(shown(s, c.closes)) << "the state shows the panel";
    }
    press_back(s);
    if (*c.closes) {
        EXPECT_FALSE(shown(s, c.closes)) << "the back key closes it";
    }
    EXPECT_TRUE(shown(s, c.then_shown));
    if (*c.not_shown) {
        EXPECT_FALSE(shown(s, c.not_shown));
    }
    EXPECT_EQ(core::Device::quit_called(), c.quits);
    EXPECT_NE(s.world().time().scale(), 0.0f) << "a closed settings panel lets the match go on";
}

INSTANTIATE_TEST_SUITE_P(Scenes, BackKey, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BackCase>& i) { return std::string(i.param.state); });

}  // namespace
