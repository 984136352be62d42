// What changes after a frame shows in the next frame's rectangles and hits, never last frame's.
#include "platform/ui/button.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/ui_fixture.h"

using namespace aranea;
using namespace aranea::ui;

namespace {

class NextFrame : public test::UiTest {
protected:
    Rect rect_of(core::Object* o) { return o->get<RectTransform>()->screen_rect(); }
    void frame() { world.tick(1.0f / 60.0f); }
};

TEST_F(NextFrame, ChangesToTheTreeMoveRectanglesOnTheFollowingFrame) {
    core::Object* list = box("List", {0, 0}, {300, 400});
    list->add<VerticalLayout>()->spacing = 10;
    core::Object* first = box("First", {0, 0}, {10, 50}, list);
    core::Object* hidden = box("Hidden", {0, 0}, {10, 30}, list);
    core::Object* last = box("Last", {0, 0}, {10, 70}, list);
    hidden->set_active(false);
    core::Object* panel = box("Panel", {400, 100}, {200, 200});
    core::Object* inner = box("Inner", {0, 0}, {50, 50}, panel);
    core::Object* other = box("Other", {600, 300}, {100, 100});
    frame();
    const Rect last_before = rect_of(last), inner_before = rect_of(inner);
    ASSERT_FLOAT_EQ(last_before.y_max(), rect_of(first).y - 10);

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    const Case cases[] = {
        {"a row activated pushes the next one down",
         [&] { hidden->set_active(true); },
         [&] { return rect_of(last).y_max() == last_before.y_max() - 40; }},
        {"a row's height changed moves the rows after it",
         [&] { first->get<RectTransform>()->size_delta.y = 80; },
         [&] { return rect_of(last).y_max() == last_before.y_max() - 40 - 30; }},
        {"a parent moved carries its child",
         [&] { panel->get<RectTransform>()->anchored_position += glm::vec2(25, -5); },
         [&] { return rect_of(inner).x == inner_before.x + 25 && rect_of(inner).y == inner_before.y - 5; }},
        {"a child handed to another parent is placed in it",
         [&] { inner->transform().set_parent(&other->transform(), false); },
         [&] { return rect_of(inner).x == rect_of(other).x && rect_of(inner).y == rect_of(other).y; }},
        {"a scaled object grows",
         [&] { inner->transform().set_local_scale({2, 2, 1}); },
         [&] { return rect_of(inner).width == 100; }},
    };
    for (const Case& c : cases) {
        c.change();
        frame();
        EXPECT_TRUE(c.shows()) << c.what;
    }
}

TEST_F(NextFrame, CanvasOrderAndStateChangesDecideTheNextHit) {
    core::Object* top = world.create("Top");
    auto* top_canvas = top->add<Canvas>();
    top_canvas->sort_order = 5;
    top->add<RectTransform>();
    core::Object* over = box("Over", {0, 0}, {100, 100}, top);
    core::Object* under = box("Under", {0, 0}, {100, 100});
    frame();
    EXPECT_EQ(ui->hit({50, 50}), over);
    top_canvas->sort_order = -1;   // now under the first canvas
    frame();
    EXPECT_EQ(ui->hit({50, 50}), under);
    top_canvas->sort_order = 5;
    frame();
    EXPECT_EQ(ui->hit({50, 50}), over);
    top_canvas->set_enabled(false);
    frame();
    EXPECT_EQ(ui->hit({50, 50}), under);
    top_canvas->set_enabled(true);
    under->get<Image>()->raycast_target = false;
    top->set_active(false);
    frame();
    EXPECT_EQ(ui->hit({50, 50}), nullptr) << "nothing left that takes hits";
    under->add<Button>();
    EXPECT_EQ(ui->hit({50, 50}), under) << "a handler added makes it take hits";
}

}  // namespace
