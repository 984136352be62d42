// Widgets driven the way a finger drives them, without a window.
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_fixture.h"

using namespace aranea;
using namespace aranea::ui;

namespace {

// Each test builds widgets on a canvas with box, sends pointer or key input at screen points, then
// checks handler counters, widget state or screen rectangles. Image tints are checked after
// world.tick, and rectangles that depend on a layout group or a late change after ui->layout(), so
// those calls must stand between a change and its check. Screen y grows upwards: the top edge of a
// rectangle is y_max, and scrolling towards the end of a list moves its content up. The ScrollView
// fixture further down adds a clipped grid of buttons, whose handlers record the index of the cell
// clicked.
class Widgets : public test::UiTest {};

// The result of tap says whether the press landed on the object, not whether a click followed.
// With interactable false it is still true while the count stays at 1; an inactive object is not
// hit at all, so it turns false.
TEST_F(Widgets, InjectedTapCallsTheHandlerOnceAndNotForADisabledButton) {
    core::Object* play = box("Play", {100, 100}, {200, 60});
    int clicks = 0;
    auto* b = play->add<Button>([&] { ++clicks; });
    EXPECT_TRUE(input.tap(*play));
    EXPECT_EQ(clicks, 1);
    b->interactable = false;
    EXPECT_TRUE(input.tap(*play)) << "the press lands on it";
    EXPECT_EQ(clicks, 1);
    b->interactable = true;
    b->set_enabled(false);
    input.tap(*play);
    EXPECT_EQ(clicks, 1);
    b->set_enabled(true);
    play->set_active(false);
    EXPECT_FALSE(input.tap(*play));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, PressedAndDisabledLooksTintTheButtonImage) {
    core::Object* o = box("B", {0, 0}, {100, 100});
    auto* b = o->add<Button>();
    auto* img = o->get<Image>();
    input.press({50, 50});
    EXPECT_TRUE(b->is_pressed());
    // The tint follows the button state on a tick, so each state change below is followed by one
    // before the image is read.
    world.tick(0.02f);
    EXPECT_EQ(img->tint, b->pressed_color);
    input.release({50, 50});
    world.tick(0.02f);
    EXPECT_EQ(img->tint, b->normal_color);
    b->interactable = false;
    world.tick(0.02f);
    EXPECT_EQ(img->tint, b->disabled_color);
}

// A click needs press and release on the same button. The press at 150 is inside its 100 to 200
// span and the release at 400 is not. The cover then spans 50 to 350 on both axes, so it hides the
// whole button.
TEST_F(Widgets, ReleaseOutsideOrACoveringPanelPreventsTheClick) {
    core::Object* o = box("B", {100, 100}, {100, 100});
    int clicks = 0;
    o->add<Button>([&] { ++clicks; });
    input.press({150, 150});
    input.release({400, 400});
    EXPECT_EQ(clicks, 0);
    // A later sibling covers it and takes the press.
    core::Object* cover = box("Cover", {50, 50}, {300, 300});
    EXPECT_FALSE(input.tap(*o));
    EXPECT_EQ(clicks, 0);
    // A cover that does not take hits lets it through.
    cover->get<Image>()->raycast_target = false;
    EXPECT_TRUE(input.tap(*o));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ChildTextOfAButtonPassesThePressToIt) {
    core::Object* o = box("B", {100, 100}, {200, 80});
    int clicks = 0;
    o->add<Button>([&] { ++clicks; });
    core::Object* label = world.create("Label", o);
    label->add<RectTransform>()->set_stretch();
    auto* t = label->add<Text>("Play", 24);
    // With this flag the text itself takes the hit, so the click has to travel from the label up
    // to the Button on its parent.
    t->raycast_target = true;
    EXPECT_TRUE(input.tap(*label));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ToggleFlipsAndReportsEachChange) {
    core::Object* o = box("Terms", {10, 10}, {300, 40});
    auto* tg = o->add<Toggle>();
    std::vector<bool> seen;
    tg->add_listener([&](bool on) { seen.push_back(on); });
    input.tap(*o);
    input.tap(*o);
    // The second argument false changes the state without telling listeners. The next call sets
    // the value it already has, which is no change, so seen keeps just the two taps: true, then
    // false.
    tg->set_is_on(true, false);
    tg->set_is_on(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(tg->is_on());
}

TEST_F(Widgets, SliderFollowsThePressAndDragWithinItsRange) {
    core::Object* o = box("Volume", {100, 100}, {220, 20});
    auto* s = o->add<Slider>();
    s->set_range(0, 10);
    std::vector<float> seen;
    s->add_listener([&](float v) { seen.push_back(v); });
    // The knob (20 wide) travels over 200 pixels from x = 110 to x = 310.
    input.press({210, 110});
    // The press alone moves the value: (210 - 110) / 200 = 0.5 of the range 0 to 10, which is 5.
    EXPECT_NEAR(s->value(), 5, 1e-4f);
    // y = 140 is above the slider, which ends at 120. The drag keeps following the pointer outside
    // the widget, and x = 900 is held at the upper end.
    input.move({260, 140});
    input.move({900, 140});
    EXPECT_FLOAT_EQ(s->value(), 10);
    input.release({900, 140});
    s->whole_numbers = true;
    // Whole-number mode rounds 3.4 to 3, and a value below the range is held at its minimum.
    s->set_value(3.4f);
    EXPECT_FLOAT_EQ(s->value(), 3);
    s->set_value(-7);
    EXPECT_FLOAT_EQ(s->value(), 0);
    EXPECT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.front(), 5);
}

TEST_F(Widgets, InputFieldTakesTypedUtf8UpToItsCharacterLimit) {
    core::Object* o = box("Nick", {100, 100}, {300, 50});
    auto* f = o->add<InputField>();
    // The limit counts characters, not bytes: the first two strings typed below give 5 + 3 = 8
    // characters in 12 bytes, which leaves no room for "xyz".
    f->character_limit = 8;
    std::string last_change, ended;
    f->on_value_changed([&](const std::string& s) { last_change = s; });
    f->on_end_edit([&](const std::string& s) { ended = s; });
    input.type("ignored");
    EXPECT_EQ(f->text(), "") << "not focused yet";
    input.tap(*o);
    EXPECT_TRUE(f->focused());
    input.type("Ωmega");
    input.type("Жук");
    input.type("xyz");
    EXPECT_EQ(f->text(), "ΩmegaЖук");
    EXPECT_EQ(f->length(), 8);
    EXPECT_EQ(last_change, "ΩmegaЖук");
    // Backspace removes one whole character, here two bytes, so the text stays valid UTF-8.
    input.key(Key::backspace);
    EXPECT_EQ(f->text(), "ΩmegaЖу");
    input.type("\xff\xfe");
    EXPECT_EQ(f->text(), "ΩmegaЖу") << "invalid bytes dropped";
    // One place is free after the backspace, so the letter fits and the "!" is dropped.
    input.type("й!");
    EXPECT_EQ(f->text(), "ΩmegaЖуй");
    // Pressing elsewhere ends editing.
    input.press({700, 400});
    input.release({700, 400});
    EXPECT_FALSE(f->focused());
    EXPECT_EQ(ended, "ΩmegaЖуй");
    // Text set from code is cut to the same limit: ten letters become eight.
    f->set_text("ΑΒΓΔΕΖΗΘΙΚ");
    EXPECT_EQ(f->text(), "ΑΒΓΔΕΖΗΘ");
}

class ScrollView : public test::UiTest {
protected:
    // Builds view, viewport, content and cells in that order, as each is the parent of the next.
    // The final layout gives the tests real rectangles and a scroll range of 600 - 300 = 300.
    void SetUp() override {
        UiTest::SetUp();
        view = box("Scroll", {100, 40}, {200, 300});
        sr = view->add<ScrollRect>();
        core::Object* viewport = world.create("Viewport", view);
        viewport->add<RectTransform>()->set_stretch();
        content = world.create("Content", viewport);
        auto* rt = content->add<RectTransform>();
        // Both anchors lie on the top edge and the pivot is at the top, so the content takes the
        // viewport's width and grows downwards when the grid sets its height.
        rt->anchor_min = {0, 1};
        rt->anchor_max = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->size_delta = {0, 0};
        auto* grid = content->add<GridLayout>();
        grid->cell_size = {100, 100};
        grid->columns = 2;
        grid->fit_height = true;
        for (int i = 0; i < 12; ++i) {   // 6 rows of 100: 600 high in a 300 high view
            // The 10 by 10 size is a placeholder: the grid gives every cell its own cell_size.
            core::Object* cell = box("Cell", {0, 0}, {10, 10}, content);
            cell->add<Button>([this, i] { clicked.push_back(i); });
        }
        sr->content = core::Ref<core::Object>(content);
        sr->viewport = core::Ref<core::Object>(viewport);
        ui->layout();
    }
    // Children are indexed in creation order, so i matches the number the cell's button records.
    // The pointer does not keep the cell alive.
    core::Object* cell(int i) { return content->transform().child(i)->object().weak_self().lock().get(); }
    core::Object* view = nullptr;
    core::Object* content = nullptr;
    ScrollRect* sr = nullptr;
    std::vector<int> clicked;
};

TEST_F(ScrollView, GridPlacesCellsAndTheContentFitsThem) {
    EXPECT_FLOAT_EQ(content->get<RectTransform>()->screen_rect().height, 600);
    Rect first = cell(0)->get<RectTransform>()->screen_rect();
    Rect fourth = cell(3)->get<RectTransform>()->screen_rect();
    // The view's top edge is at 40 + 300 = 340, so the first row starts at y = 240. Cell 3 is row
    // 1, column 1: x = 100 + 100 and y = 240 - 100.
    EXPECT_EQ(first, (Rect{100, 240, 100, 100}));
    EXPECT_EQ(fourth, (Rect{200, 140, 100, 100}));
    EXPECT_FLOAT_EQ(sr->vertical_normalized_position(), 1) << "starts at the top";
}

TEST_F(ScrollView, ContentOutsideTheViewportIsClippedFromPresses) {
    // Row 4 (cells 8, 9) lies below the view: a press there hits what lies behind, not the cell.
    EXPECT_FALSE(input.tap(*cell(8)));
    EXPECT_TRUE(clicked.empty());
    EXPECT_TRUE(input.tap(*cell(0)));
    EXPECT_EQ(clicked, (std::vector<int>{0}));
    // Scrolled to the bottom, the last row is in view and the first is clipped.
    sr->set_vertical_normalized_position(0);
    // At position 0 the content has moved up by 300. Cell 11 now spans y = 40 to 140, just inside
    // the view, while cell 0 spans 540 to 640, above it.
    EXPECT_TRUE(input.tap(*cell(11)));
    EXPECT_FALSE(input.tap(*cell(0)));
    EXPECT_EQ(clicked, (std::vector<int>{0, 11}));
}

TEST_F(ScrollView, DragScrollsWithoutClickingAndWheelMovesByItsSensitivity) {
    glm::vec2 p = input.point_of(*cell(2));
    // Dragging up by 150 covers half of the 300 that can be scrolled, so the position goes from 1
    // to 0.5. The press starts on a button, yet the drag takes over and no click is reported.
    input.drag(p, p + glm::vec2(0, 150));
    EXPECT_TRUE(clicked.empty()) << "a drag is not a click";
    EXPECT_NEAR(sr->vertical_normalized_position(), 0.5f, 1e-3f);
    input.drag(p, p + glm::vec2(0, 1000));
    EXPECT_NEAR(sr->vertical_normalized_position(), 0.0f, 1e-3f) << "kept in bounds";
    sr->set_vertical_normalized_position(1);
    input.wheel({200, 200}, -3);   // three steps down, 40 each
    EXPECT_NEAR(sr->vertical_normalized_position(), 1 - 120.0f / 300.0f, 1e-3f);
    input.wheel({700, 400}, -3);   // outside the view: nothing
    EXPECT_NEAR(sr->vertical_normalized_position(), 1 - 120.0f / 300.0f, 1e-3f);
}

TEST_F(ScrollView, PositionSetBeforeTheFirstLayoutAppliesOnIt) {
    core::Object* v2 = box("Scroll2", {400, 40}, {200, 100});
    auto* s2 = v2->add<ScrollRect>();
    core::Object* c2 = world.create("Content2", v2);
    auto* rt = c2->add<RectTransform>();
    rt->anchor_min = {0, 1};
    rt->anchor_max = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->size_delta = {0, 400};
    s2->content = core::Ref<core::Object>(c2);
    // The scroll range is not known until layout has run, so the position has to be held until
    // then. Content of 400 in a view of 100 leaves 300 to scroll, and 0.25 puts it 225 below the
    // top.
    s2->set_vertical_normalized_position(0.25f);
    ui->layout();
    EXPECT_NEAR(s2->vertical_normalized_position(), 0.25f, 1e-3f);
}

TEST_F(Widgets, VerticalLayoutStacksChildrenFromTheTop) {
    core::Object* list = box("List", {0, 0}, {300, 400});
    auto* v = list->add<VerticalLayout>();
    v->spacing = 10;
    // The checks below show the order left, right, top, bottom: width 300 - 5 - 5 = 290, x = 5,
    // and the first row 20 below the top.
    v->padding = {5, 5, 20, 0};
    v->fit_height = true;
    std::vector<core::Object*> rows;
    for (float h : {50.0f, 30.0f, 70.0f}) {
        core::Object* r = box("Row", {0, 0}, {10, h}, list);
        rows.push_back(r);
    }
    // An inactive row takes neither its height nor a gap. Counted in, it would make the list 190
    // high instead of 150.
    rows[1]->set_active(false);
    ui->layout();
    Rect a = rows[0]->get<RectTransform>()->screen_rect(), c = rows[2]->get<RectTransform>()->screen_rect();
    Rect l = list->get<RectTransform>()->screen_rect();
    EXPECT_FLOAT_EQ(l.height, 20 + 50 + 10 + 70);
    EXPECT_FLOAT_EQ(a.y_max(), l.y_max() - 20);
    EXPECT_FLOAT_EQ(a.width, 290);
    EXPECT_FLOAT_EQ(a.x, 5);
    EXPECT_FLOAT_EQ(c.y_max(), a.y - 10);
}

TEST_F(Widgets, CanvasScalesFromItsReferenceResolution) {
    // match 0 uses the width ratio and 1 the height ratio; between them the ratios are blended as
    // powers. For 1600x480 they are 2 and 1, so 0.5 gives the square root of 2, not 1.5.
    struct Case { int w, h; float match; float scale; };
    const Case cases[] = {
        {800, 480, 0.5f, 1}, {1600, 960, 0.5f, 2}, {1600, 480, 0, 2}, {1600, 480, 1, 1}, {1600, 480, 0.5f, std::sqrt(2.0f)},
    };
    Canvas c;
    for (const Case& k : cases) {
        c.match_width_or_height = k.match;
        EXPECT_NEAR(c.scale_for(k.w, k.h), k.scale, 1e-4f) << k.w << "x" << k.h << " match " << k.match;
    }
    // Fitting inside: the reference rectangle is never cut, on 4:3, 16:9 and 2.2:1 alike.
    c.fit_inside = true;
    for (glm::ivec2 screen : {glm::ivec2(1024, 768), glm::ivec2(1280, 720), glm::ivec2(2400, 1080)}) {
        // Fitting inside takes the smaller ratio. At 1024x768 the ratios are 1.28 and 1.6, so 1.28
        // fills the width and leaves room in height.
        const float s = c.scale_for(screen.x, screen.y);
        EXPECT_LE(c.reference_resolution.x * s, float(screen.x) + 0.01f);
        EXPECT_LE(c.reference_resolution.y * s, float(screen.y) + 0.01f);
        EXPECT_TRUE(std::abs(c.reference_resolution.x * s - float(screen.x)) < 0.01f ||
                    std::abs(c.reference_resolution.y * s - float(screen.y)) < 0.01f) << "and fills one side";
    }
    c.fit_inside = false;
    // Anchors follow the screen, sizes the scale.
    core::Device::set_screen_size(1600, 960);
    core::Object* o = world.create("Corner", canvas);
    auto* rt = o->add<RectTransform>();
    rt->set_anchored({1, 1}, {-10, -10}, {100, 50});
    ui->layout();
    // The scale of 2 doubles the offset and the size, while the anchor stays at the screen's top
    // right corner. The rectangle's own top right corner is what sits at the offset.
    EXPECT_EQ(rt->screen_rect(), (Rect{1600 - 20 - 200, 960 - 20 - 100, 200, 100}));
}

TEST_F(Widgets, HigherSortOrderCanvasIsHitFirst) {
    core::Object* top = world.create("Top");
    top->add<Canvas>()->sort_order = 5;
    top->add<RectTransform>();
    core::Object* over = box("Over", {0, 0}, {100, 100}, top);
    core::Object* under = box("Under", {0, 0}, {100, 100});
    int a = 0, b = 0;
    over->add<Button>([&] { ++a; });
    under->add<Button>([&] { ++b; });
    // Both buttons cover the point pressed. "Over" was created first, so the canvas sort order
    // decides here, not the order of creation.
    input.tap(*under);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(ui->over_ui({50, 50}));
    EXPECT_FALSE(ui->over_ui({500, 300}));
}

TEST_F(Widgets, TwoFingersPressTwoButtonsAtOnce) {
    core::Object* l = box("L", {0, 0}, {100, 100});
    core::Object* r = box("R", {600, 0}, {100, 100});
    int lc = 0, rc = 0;
    l->add<Button>([&] { ++lc; });
    r->add<Button>([&] { ++rc; });
    // Each pointer id keeps its own pressed widget. Releasing the second finger first must not end
    // or redirect the first one's press.
    input.press({50, 50}, 1);
    input.press({650, 50}, 2);
    EXPECT_TRUE(ui->pointer_captured(1));
    input.release({650, 50}, 2);
    input.release({50, 50}, 1);
    EXPECT_EQ(lc, 1);
    EXPECT_EQ(rc, 1);
}

TEST_F(Widgets, DestroyingThePressedButtonInItsHandlerIsSafe) {
    core::Object* o = box("Once", {0, 0}, {100, 100});
    int clicks = 0;
    // The click is reported during the release, so the object is destroyed while its own handler
    // is still running. The later press at the same place must find no button, which keeps the
    // count at 1.
    o->add<Button>([&] {
        ++clicks;
        world.destroy(o);
    });
    input.tap(*o);
    world.tick(0.02f);
    input.press({50, 50});
    input.release({50, 50});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
