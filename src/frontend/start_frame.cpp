#include "frontend/start_frame.h"

#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace aranea::frontend {

void StartFrame::show(render::Renderer& renderer, const std::string& caption) {
    if (renderer.headless()) return;
    // Its own world: the game's world numbers its objects and draws its random numbers as if
    // this frame had never been, so one seed still plays one match.
    core::World look(0);
    look.add_system<ui::UiSystem>(look, &renderer);
    core::Object* root = look.create("StartFrame");
    root->add<ui::Canvas>()->sort_order = 1000;
    root->add<ui::RectTransform>();
    // As the loading screen between scenes lays itself out.
    core::Object* panel = look.create("panel", root);
    panel->add<ui::RectTransform>()->set_stretch();
    panel->add<ui::Image>(nullptr, ui::Color{0.02f, 0.02f, 0.03f, 1.0f});
    const auto square = render::Sprite::load("art/loading/loading_red.png");
    for (float x : {-70.0f, 70.0f}) {
        core::Object* o = look.create("square", panel);
        o->add<ui::RectTransform>()->set_anchored({0.5f, 0.55f}, {x, 0}, {110, 110});
        o->add<ui::Image>(square);
    }
    core::Object* text = look.create("caption", panel);
    text->add<ui::RectTransform>()->set_anchored({0.5f, 0.3f}, {0, 0}, {600, 60});
    auto* t = text->add<ui::Text>(caption, 34);
    t->alignment = ui::TextAnchor::middle_center;
    t->bold = true;
    t->color = {0.92f, 0.9f, 0.85f, 1};
    renderer.render(look);
}

}  // namespace aranea::frontend
