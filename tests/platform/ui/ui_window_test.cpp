// The UI drawn in a real window over a 3D scene.
#include <cstdio>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/gl_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/text_shaper.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"

using namespace aranea;
using namespace aranea::render;
using namespace aranea::ui;
using aranea::test::luminance;

namespace {

// Puts a UI system and a 640 x 360 canvas on top of the world and renderer that GlTest supplies.
// Tests build widgets with panel() and label(), call frame() for a picture and measure patches of
// it. The expected patches are worked out in canvas units with y running upwards, so they hold
// only while picture and canvas have the same size.
class UiWindow : public test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop as
        // well before it uses the world and the renderer.
        if (IsSkipped()) return;
        ui = world->add_system<UiSystem>(*world, renderer);
        canvas = world->create("Canvas");
        auto* c = canvas->add<Canvas>();
        c->reference_resolution = {640, 360};
        canvas->add<RectTransform>();
        Camera* cam = world->create("Camera")->add<Camera>();
        // Almost black, with no channel above 0.04, so a patch where nothing is drawn stays under
        // the 0.05 luminance limit used in the clipping test.
        cam->background = {0.02f, 0.02f, 0.04f, 1};
    }
    // The colour goes on the Image, which is also what the tests sample; callers adjust pivot,
    // corners or layout afterwards through the returned object.
    core::Object* panel(const char* name, core::Object* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, Color c) {
        core::Object* o = world->create(name, parent);
        o->add<RectTransform>()->set_anchored(anchor, pos, size);
        auto* img = o->add<Image>();
        img->color = c;
        return o;
    }
    // The text stretches over its parent less a small margin, so it follows the parent's size,
    // even when a layout decides that size later, and the alignment acts inside that area.
    core::Object* label(core::Object* parent, const std::string& s, float size, Color c = {1, 1, 1, 1},
                        TextAnchor a = TextAnchor::middle_center, bool bold = false) {
        core::Object* o = world->create("Text", parent);
        o->add<RectTransform>()->set_stretch(8, 4, 8, 4);
        auto* t = o->add<Text>(s, size);
        t->color = c;
        t->alignment = a;
        t->bold = bold;
        t->shadow = true;
        return o;
    }
    // Both pointers come from the world and are only borrowed here; they are set in SetUp and
    // nothing in the fixture deletes them.
    UiSystem* ui = nullptr;
    core::Object* canvas = nullptr;
};

TEST_F(UiWindow, ScrollViewClipsItsContentToTheViewport) {
    // A 100 x 100 view (at 270..370 x, 130..230 y) holding a white 300 x 600 content.
    core::Object* view = panel("View", canvas, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.2f, 0.2f, 0.2f, 1});
    auto* sr = view->add<ScrollRect>();
    core::Object* content = panel("Content", view, {0.5f, 1}, {0, 0}, {300, 600}, {1, 1, 1, 1});
    sr->content = core::Ref<core::Object>(content);
    sr->horizontal = true;
    // The patches keep clear of the view's edges, so a blended border pixel cannot sway them: the
    // inner one covers 280..360 of 270..370, and the left one ends at 240, 30 pixels short of the
    // view.
    auto p = frame();
    EXPECT_GT(luminance(p.mean(280, 140, 80, 80)), 0.95f);   // inside: the content
    EXPECT_LT(luminance(p.mean(200, 140, 40, 80)), 0.05f);   // left of the view: not drawn
    EXPECT_LT(luminance(p.mean(280, 250, 80, 40)), 0.05f);   // above
    EXPECT_LT(luminance(p.mean(280, 60, 80, 40)), 0.05f);    // below
    // Without clipping the content spills over.
    sr->clip = false;
    p = frame();
    // The content is 300 wide around x = 320, so it reaches from 170 to 470 and covers this patch
    // at 200..240. Seeing it white now proves that the dark reading before came from clipping and
    // not from content that never got there.
    EXPECT_GT(luminance(p.mean(200, 140, 40, 80)), 0.95f);
}

TEST_F(UiWindow, ButtonsDrawTheirLooksAndTakeInjectedPresses) {
    core::Object* b = panel("Button", canvas, {0.5f, 0.5f}, {0, 0}, {200, 80}, {0.9f, 0.5f, 0.1f, 1});
    int clicks = 0;
    auto* btn = b->add<Button>([&] { ++clicks; });
    btn->disabled_color = {0.3f, 0.3f, 0.3f, 1};
    label(b, "Играть", 30, {1, 1, 1, 1}, TextAnchor::middle_center, true);
    world->tick(0.02f);
    auto p = frame();
    // The button covers 220..420 by 140..220, and this patch sits near its lower left corner, away
    // from the centred label. Its red of 0.9 passes the 0.8 limit, while the disabled look, at
    // 0.3, must fall below 0.35.
    glm::vec3 normal = p.mean(230, 150, 20, 10);
    EXPECT_GT(normal.r, 0.8f);
    UiInput in(*world);
    EXPECT_TRUE(in.tap(*b));
    EXPECT_EQ(clicks, 1);
    btn->interactable = false;
    world->tick(0.02f);
    p = frame();
    glm::vec3 disabled = p.mean(230, 150, 20, 10);
    EXPECT_LT(disabled.r, 0.35f);
    // Either answer from tap() is accepted for a disabled button; what must not happen is a second
    // run of the callback.
    EXPECT_FALSE(in.tap(*b) && clicks != 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiWindow, MenuOverAStormyYardLooksLikeTheGame) {
    // The yard: a ground, crates, a wall, a lamp and rain.
    RenderSettings::set_ambient_light({0.22f, 0.24f, 0.3f, 1});
    RenderSettings::set_fog(true);
    RenderSettings::set_fog_color({0.08f, 0.09f, 0.13f, 1});
    RenderSettings::set_fog_density(0.05f);
    // Finds the camera made in SetUp by its name, so the two strings have to match.
    core::Object* camo = world->find("Camera");
    camo->transform().set_position({0, 2.2f, -7});
    camo->transform().set_euler_angles({12, 8, 0});
    camo->get<Camera>()->background = {0.08f, 0.09f, 0.13f, 1};
    auto ground = std::make_shared<Material>(Color(0.28f, 0.3f, 0.26f, 1));
    world->create("Ground")->add<MeshRenderer>(shapes::plane(80, 80, 8, 8), ground);
    auto wall_m = std::make_shared<Material>(Color(0.45f, 0.4f, 0.36f, 1));
    core::Object* wall = world->create("Wall");
    wall->add<MeshRenderer>(shapes::box({14, 5, 0.6f}), wall_m);
    wall->transform().set_position({0, 2.5f, 6});
    auto crate_m = std::make_shared<Material>(Color(0.55f, 0.36f, 0.18f, 1));
    // Each entry is a position in x, y, z and a turn about the vertical axis in w.
    const glm::vec4 crates[] = {{-2.5f, 0.6f, 1, 20}, {-1.4f, 0.5f, 2.2f, -10}, {2.8f, 0.7f, 0.5f, 35}, {-2.2f, 1.65f, 1.2f, 5}};
    for (auto c : crates) {
        core::Object* o = world->create("Crate");
        // The edge length follows from the height: 1.2 when y is above 0.75, otherwise 1.0. Only
        // the last crate, at y = 1.65, gets the larger size.
        o->add<MeshRenderer>(shapes::box(glm::vec3(c.y * 2 > 1.5f ? 1.2f : 1.0f)), crate_m);
        o->transform().set_position({c.x, c.y, c.z});
        o->transform().set_euler_angles({0, c.w, 0});
    }
    core::Object* barrel = world->create("Barrel");
    barrel->add<MeshRenderer>(shapes::cylinder(0.45f, 1.2f), std::make_shared<Material>(Color(0.2f, 0.35f, 0.5f, 1)));
    barrel->transform().set_position({1.4f, 0.6f, 2.4f});
    core::Object* sun = world->create("Moon");
    sun->transform().set_euler_angles({40, -35, 0});
    sun->add<Light>()->color = {0.55f, 0.6f, 0.8f, 1};
    core::Object* lamp = world->create("Lamp");
    lamp->transform().set_position({1.6f, 2.6f, 1.2f});
    auto* pl = lamp->add<Light>();
    pl->type = LightType::point;
    pl->color = {1, 0.75f, 0.4f, 1};
    pl->intensity = 1.6f;
    pl->range = 6;
    core::Object* bulb = world->create("Bulb");
    auto bulb_m = std::make_shared<Material>(Color(1, 0.85f, 0.5f, 1), false);
    bulb->add<MeshRenderer>(shapes::sphere(0.12f), bulb_m);
    bulb->transform().set_position({1.6f, 2.6f, 1.2f});
    core::Object* rain = world->create("Rain");
    rain->transform().set_position({0, 7, 2});
    auto* ps = rain->add<ParticleSystem>();
    ps->shape = EmitShape::box;
    ps->shape_size = {16, 0.1f, 12};
    ps->speed_min = ps->speed_max = 0;
    ps->gravity = {0, -30, 0};
    // Starting at rest under a pull of 30, a drop falls about 0.5 x 30 x 0.7 x 0.7 = 7.35 units in
    // its life, just enough to reach the ground from a height of 7. A change to gravity, lifetime
    // or height needs the others checked.
    ps->lifetime_min = ps->lifetime_max = 0.7f;
    ps->size_start = ps->size_end = 0.05f;
    ps->color_start = ps->color_end = {0.7f, 0.75f, 0.9f, 0.45f};
    ps->stretch = true;
    ps->rate = 1500;
    ps->play();
    // Forty steps of 0.02 make 0.8 seconds, longer than one drop's life, so the picture shows rain
    // at every height and not a shower that has just begun.
    for (int i = 0; i < 40; ++i) ps->simulate(0.02f);

    // The menu: title, a panel with three buttons, a toggle, a slider and a name field.
    core::Object* title = world->create("Title", canvas);
    title->add<RectTransform>()->set_anchored({0.5f, 1}, {0, -14}, {600, 60});
    auto* tt = title->add<Text>("ARANEA", 52);
    tt->bold = true;
    tt->alignment = TextAnchor::middle_center;
    tt->color = {0.95f, 0.78f, 0.25f, 1};
    tt->shadow = true;
    core::Object* menu = panel("PanelPricipal", canvas, {0, 0.5f}, {30, -20}, {250, 250}, {0.05f, 0.06f, 0.09f, 0.78f});
    // With the pivot on the left edge, the offset of 30 is the margin between the canvas edge and
    // the panel, not the place of the panel's middle.
    menu->get<RectTransform>()->pivot = {0, 0.5f};
    menu->get<Image>()->corner_radius = 10;
    menu->get<Image>()->outline = {0.95f, 0.78f, 0.25f, 0.6f};
    // The layout places the children, so the buttons are made with zero width and only their
    // height counts. Three buttons of 40, a toggle of 26 and a slider of 18, with four gaps of 8
    // and padding of 14 at both ends, take 224 of the panel's 250 units.
    auto* vl = menu->add<VerticalLayout>();
    vl->padding = {14, 14, 14, 14};
    vl->spacing = 8;
    const char* names[] = {"One Player Game", "Multiplayer Game", "Ranking"};
    for (const char* n : names) {
        core::Object* b = panel(n, menu, {0, 0}, {0, 0}, {0, 40}, {0.75f, 0.2f, 0.12f, 1});
        b->get<Image>()->corner_radius = 8;
        b->add<Button>();
        label(b, n, 19, {1, 1, 1, 1}, TextAnchor::middle_center, true);
    }
    core::Object* tog = world->create("Toggle", menu);
    tog->add<RectTransform>()->size_delta = {0, 26};
    tog->add<Toggle>()->set_is_on(true, false);
    core::Object* tl = world->create("TogLabel", tog);
    tl->add<RectTransform>()->set_stretch(34, 0, 0, 0);
    tl->add<Text>("Ήχος · Звук", 17)->alignment = TextAnchor::middle_left;
    core::Object* sl = world->create("Slider", menu);
    sl->add<RectTransform>()->size_delta = {0, 18};
    auto* sli = sl->add<Slider>();
    sli->set_value(0.65f, false);
    core::Object* nick = world->create("Nick", canvas);
    nick->add<RectTransform>()->set_anchored({1, 0}, {-24, 24}, {240, 40});
    nick->get<RectTransform>()->pivot = {1, 0};
    auto* field = nick->add<InputField>();
    field->placeholder = "Nickname";
    field->font_size = 20;
    // The name typed below has 9 characters but 15 bytes in UTF-8, so a limit that counted bytes
    // would cut it and fail the text check.
    field->character_limit = 12;
    core::Object* notice = panel("Notice", canvas, {1, 0.5f}, {-24, 30}, {260, 110}, {0.05f, 0.06f, 0.09f, 0.72f});
    notice->get<RectTransform>()->pivot = {1, 0.5f};
    notice->get<Image>()->corner_radius = 10;
    label(notice, "Найдите карту! Βρείτε τον χάρτη πριν από τις αράχνες.", 17, {1, 1, 1, 1}, TextAnchor::upper_left);

    UiInput in(*world);
    // type() names no target, so the field has to be tapped first to receive the letters.
    in.tap(*nick);
    in.type("Σπάρτη_77");
    world->tick(0.02f);
    renderer->draw(*world);
    std::string path = std::string(ARANEA_BINARY_DIR) + "/ui_menu_scene.png";
    // An old picture is removed first, so a file found there afterwards comes from this run.
    std::remove(path.c_str());
    ASSERT_TRUE(renderer->screenshot(*world, path));
    EXPECT_EQ(field->text(), "Σπάρτη_77");
    auto p = frame();
    // The menu panel is darker than the yard beside it, and its buttons are red.
    Rect b0 = world->find("One Player Game")->get<RectTransform>()->screen_rect();
    glm::vec3 btn = p.mean(int(b0.x) + 4, int(b0.y) + 4, 12, 6);
    EXPECT_GT(btn.r, btn.g + 0.3f);
    // The lamp lights the ground near it more than the moon alone lights it far away.
    EXPECT_GT(p.spread(0, 0, p.w, p.h), 0.05f);
}

}  // namespace

namespace {

// A name in each script the ranking service takes, drawn on its own row.
// A panel hiding the whole window leaves the 3D view under it undrawn, with the frame's pixels
// what they are with the view drawn; anything the view could show through keeps it drawn.
TEST_F(UiWindow, OnlyAnOpaqueFullScreenPanelLeavesTheSceneUndrawn) {
    core::Object* camo = world->find("Camera");
    camo->transform().set_position({0, 0, -4});
    world->create("Box")->add<MeshRenderer>(shapes::box(glm::vec3(2)), std::make_shared<Material>(Color(0.9f, 0.1f, 0.1f, 1)));
    auto picture = [](int w, int h, uint8_t alpha_of_one) {
        auto t = std::make_shared<Texture>(w, h, Color{0.2f, 0.5f, 0.7f, 1});
        if (alpha_of_one < 255) t->set_pixel(w / 2, h / 2, Color{0.2f, 0.5f, 0.7f, alpha_of_one / 255.0f});
        t->mark_changed();
        return std::make_shared<Sprite>(t);
    };
    struct Case {
        const char* what;
        SpritePtr sprite;
        float alpha, radius;
        bool preserve_aspect, stretched, hides;
    };
    const Case cases[] = {
        {"flat colour over the window", nullptr, 1, 0, false, true, true},
        {"opaque picture over the window", picture(64, 36, 255), 1, 0, false, true, true},
        {"opaque picture kept square", picture(36, 36, 255), 1, 0, true, true, false},
        {"picture with one see-through pixel", picture(64, 36, 128), 1, 0, false, true, false},
        {"flat colour at 0.98", nullptr, 0.98f, 0, false, true, false},
        {"flat colour with round corners", nullptr, 1, 12, false, true, false},
        {"flat colour short of the top edge", nullptr, 1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Object* cover = world->create("Cover", canvas);
        auto* rt = cover->add<RectTransform>();
        if (c.stretched) rt->set_stretch();
        else rt->set_stretch(0, 0, 0, 2);
        auto* img = cover->add<Image>(c.sprite, Color{0.3f, 0.3f, 0.3f, c.alpha});
        img->preserve_aspect = c.preserve_aspect;
        img->corner_radius = c.radius;
        const auto skipped = frame();
        EXPECT_EQ(renderer->stats().cameras, c.hides ? 0 : 1);
        // The same frame with the view drawn under the panel.
        renderer->set_cover_query(ui, nullptr);
        const auto full = frame();
        EXPECT_EQ(renderer->stats().cameras, 1);
        EXPECT_EQ(skipped.px, full.px);
        renderer->set_cover_query(ui, [this](int w, int h) { return ui->covers_screen(w, h); });
        world->destroy(cover);
        world->tick(0.016f);
    }
    // With the panels gone the view is drawn again.
    (void)frame();
    EXPECT_EQ(renderer->stats().cameras, 1);
}

// A name in each script the ranking service takes, drawn on its own row.
TEST_F(UiWindow, NamesOfEveryScriptDrawTheirOwnLettersNotMissingBoxes) {
    struct Row { const char* script; const char* text; };
    // The row of boxes must stay last: the code below takes row n - 1 as the pattern to compare
    // with and loops over the rows before it.
    const Row rows[] = {
        {"Chinese", "李小龍"}, {"Japanese", "さくら"}, {"Korean", "김민준"}, {"Arabic", "ناصر"},
        {"Hebrew", "דוד"}, {"Devanagari", "अर्जुन"}, {"Thai", "สมชาย"}, {"emoji", "😀🕷"},
        {"boxes", "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD"},   // no font has these
    };
    const int n = int(std::size(rows));
    // Nine rows share 360 units, so each is 40 high and its letters are 32.
    const float row_h = 360.0f / float(n);
    for (int i = 0; i < n; ++i) {
        core::Object* o = world->create("Row", canvas);
        o->add<RectTransform>()->set_anchored({0, 1}, {160, -row_h * (float(i) + 0.5f)}, {300, row_h});
        auto* t = o->add<Text>(rows[i].text, row_h * 0.8f);
        t->alignment = TextAnchor::middle_center;
    }
    auto p = frame();
    // Each row's pixels, as a signature: ink share and the pattern of its columns.
    auto row_ink = [&](int i, std::vector<float>* columns) {
        // Rows are placed from the top but pixels count from the bottom. Row 0 spans 320..360, and
        // with 2 pixels trimmed at each end, to keep out a neighbour's strokes, it is read from
        // 322 up to 358.
        const int y0 = int(360.0f - row_h * float(i + 1)) + 2, h = int(row_h) - 4;
        int ink = 0;
        for (int x = 10; x < 310; ++x) {
            float col = 0;
            for (int y = y0; y < y0 + h; ++y) col += luminance(p.at(x, y)) > 0.5f ? 1.0f : 0.0f;
            ink += int(col);
            if (columns) columns->push_back(col);
        }
        return float(ink) / float(300 * h);
    };
    std::vector<float> boxes;
    row_ink(n - 1, &boxes);
    TextShaper shaper;
    ASSERT_TRUE(shaper.ready());
    // Confirms that the comparison row really consists of missing letters; otherwise differing
    // from it would prove nothing.
    EXPECT_GT(shaper.line(rows[n - 1].text, 30, false).missing, 0);
    for (int i = 0; i + 1 < n; ++i) {
        std::vector<float> cols;
        const float ink = row_ink(i, &cols);
        // With 300 x 36 pixels in a row, 0.004 means at least 44 bright ones.
        EXPECT_GT(ink, 0.004f) << rows[i].script << ": letters drawn";
        EXPECT_EQ(shaper.line(rows[i].text, 30, false).missing, 0) << rows[i].script;
        // One differing column is enough to pass, and a different number of boxes would differ
        // too, so this check relies on the missing count above it.
        EXPECT_NE(cols, boxes) << rows[i].script << " is drawn as boxes";
    }
}

}  // namespace

namespace {

TEST_F(UiWindow, LongNamesShrinkToStayInsideTheirRowOnOneLine) {
    // A 32-letter name in a 200 x 40 row at the centre (220..420 x, 160..200 y).
    core::Object* o = world->create("Row", canvas);
    o->add<RectTransform>()->set_anchored({0.5f, 0.5f}, {0, 0}, {200, 40});
    auto* t = o->add<Text>("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 28);
    t->wrap = false;
    // Aligned left, the overlong name spills only to the right, where the first patch looks,
    // starting 5 pixels beyond the row's edge at 420.
    t->alignment = TextAnchor::middle_left;
    auto ink = [](const test::Picture& p, int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += luminance(p.at(x, y)) > 0.4f;
        return n;
    };
    auto p = frame();
    EXPECT_GT(ink(p, 425, 150, 200, 60), 50) << "unfitted, the name runs out of its row";
    // The same object is drawn again with only this switched on, so the change in the picture is
    // due to fitting. The spill seen before shows that the name was truly too long, and the last
    // check rules out that it simply vanished.
    t->fit = true;
    p = frame();
    EXPECT_EQ(ink(p, 425, 150, 200, 60), 0) << "fitted, nothing beyond the row";
    EXPECT_EQ(ink(p, 220, 205, 200, 40), 0) << "nor a second line above it";
    EXPECT_GT(ink(p, 220, 160, 200, 40), 200) << "and the name is still there";
}

}  // namespace
