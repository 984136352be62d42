// The menu on screens of every shape: it keeps to a 16:9 area (bars elsewhere, never cut off or
// stretched), and no button lies under the bottom banner, where a tap would open the advert.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/layout_check.h"
#include "frontend/menu/menu_fixture.h"
#include "platform/ads/advert_layer.h"
#include "platform/core/device.h"
#include "platform/core/preferences.h"
#include "platform/ui/rect_transform.h"

using namespace aranea;
using test::MenuTest;

namespace {

struct Shape {
    int w, h;
};
const Shape kShapes[] = {{1280, 720}, {1920, 1080}, {800, 480}, {1024, 768}, {1280, 800},
                         {2400, 1080}, {2560, 1080}, {1280, 721}};

TEST_F(MenuTest, EveryShapeKeepsTheMenuInA16By9AreaClearOfTheBanner) {
    core::Preferences::current().set_string("NickName", "Kestrel");
    open_menu_and_start();
    core::Object* canvas = object("MenuCanvas");
    ASSERT_NE(canvas, nullptr);
    for (Shape sh : kShapes) {
        SCOPED_TRACE(std::to_string(sh.w) + "x" + std::to_string(sh.h));
        core::Device::set_screen_size(sh.w, sh.h);
        tick();
        const render::Rect area = test_layout::canvas_area(*canvas, sh.w, sh.h);
        EXPECT_EQ(canvas->get<ui::RectTransform>()->screen_rect(), area) << "the laid-out canvas is that area";
        EXPECT_NEAR(area.width / area.height, 16.0f / 9.0f, 0.01f);
        EXPECT_TRUE(test_layout::inside(area, {0, 0, float(sh.w), float(sh.h)}));
        const render::Rect banner = advert::AdvertLayer::banner_area(sh.w, sh.h);
        const auto buttons = test_layout::buttons_on_screen(*canvas, *canvas, sh.w, sh.h);
        ASSERT_GT(buttons.size(), 20u);
        for (const auto& b : buttons) {
            EXPECT_TRUE(test_layout::inside(b.rect, area)) << b.name << " is cut off";
            EXPECT_FALSE(test_layout::overlaps(b.rect, banner)) << b.name << " lies under the banner";
        }
    }
}

}  // namespace
