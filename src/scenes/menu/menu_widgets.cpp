/*
 * Wraps the recurring pieces of the menu's interface, from plain panels to scroll views, so the
 * scene code states only name, place and size. Each function creates an object under the given
 * parent, places it, adds its components and returns the part a caller is likely to adjust.
 * Nothing is stored here: a caller that needs a widget later has to keep the pointer.
 */
#include "scenes/menu/menu_widgets.h"

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "scenes/menu/menu_art.h"
#include "scenes/ui_build.h"

namespace aranea::scenes::menu {

// Fills its parent and has no Image, so what lies behind stays visible around the boxes placed on
// it.
core::Object* panel(core::World& w, const std::string& name, core::Object* parent) {
    core::Object* p = ui_object(w, name, parent);
    stretch(p);
    return p;
}

core::Object* box(core::World& w, const std::string& name, core::Object* parent, glm::vec2 size, glm::vec2 offset) {
    core::Object* b = ui_object(w, name, parent);
    anchored(b, {0.5f, 0.5f}, offset, size);
    auto* img = b->add<ui::Image>(nullptr, look::shade);
    img->corner_radius = 18;
    img->outline = look::edge;
    return b;
}

ui::Text* label(core::World& w, const std::string& name, core::Object* parent, const std::string& text,
                glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, float font, ui::TextAnchor align,
                render::Color color) {
    core::Object* o = ui_object(w, name, parent);
    anchored(o, anchor, offset, size);
    auto* t = o->add<ui::Text>(text, font);
    t->alignment = align;
    t->color = color;
    t->shadow = true;
    return t;
}

ui::Button* button(core::World& w, const std::string& name, core::Object* parent, const std::string& caption,
                   glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, std::function<void()> fn,
                   render::Color color, float font) {
    core::Object* o = ui_object(w, name, parent);
    anchored(o, anchor, offset, size);
    o->add<ui::Image>(button_skin(), color);
    auto* b = o->add<ui::Button>(std::move(fn));
    // The caption is a child of its own, stretched over the button with 8 units free at the left
    // and right.
    core::Object* cap = ui_object(w, "Text", o);
    stretch(cap, 8, 0, 8, 0);
    auto* t = cap->add<ui::Text>(caption, font);
    t->alignment = ui::TextAnchor::middle_center;
    t->color = look::ink;
    t->bold = true;
    // Keeps the caption on one line, so a long one needs a smaller font from the caller.
    t->wrap = false;
    return b;
}

// The picture may be null and be set later through the Image, which is on the same object as the
// returned Button.
ui::Button* picture_button(core::World& w, const std::string& name, core::Object* parent,
                           render::SpritePtr picture, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                           std::function<void()> fn) {
    core::Object* o = ui_object(w, name, parent);
    anchored(o, anchor, offset, size);
    auto* img = o->add<ui::Image>(std::move(picture));
    img->preserve_aspect = true;
    return o->add<ui::Button>(std::move(fn));
}

ui::InputField* input_field(core::World& w, const std::string& name, core::Object* parent, glm::vec2 anchor,
                            glm::vec2 offset, glm::vec2 size, const std::string& placeholder, int limit) {
    core::Object* o = ui_object(w, name, parent);
    anchored(o, anchor, offset, size);
    auto* f = o->add<ui::InputField>();
    f->placeholder = placeholder;
    f->character_limit = limit;
    // The text size follows the field's height: 70 high gives 38.5.
    f->font_size = size.y * 0.55f;
    return f;
}

ui::ScrollRect* scroll_list(core::World& w, const std::string& name, core::Object* parent, glm::vec2 anchor,
                            glm::vec2 offset, glm::vec2 size, core::Object*& content) {
    core::Object* view = ui_object(w, name, parent);
    anchored(view, anchor, offset, size);
    view->add<ui::Image>(nullptr, render::Color{0, 0, 0, 0.35f});
    content = ui_object(w, "Content", view);
    auto* rt = content->get<ui::RectTransform>();
    // Both anchors lie on the view's top edge, from left to right. With a width delta of 0 the
    // content is as wide as the view, and with the pivot at the top it grows downwards.
    rt->anchor_min = {0, 1};
    rt->anchor_max = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->anchored_position = {0, 0};
    // Starts exactly as tall as the view; a layout added by the caller may change it.
    rt->size_delta = {0, size.y};
    auto* s = view->add<ui::ScrollRect>();
    s->content = content;
    // The view is its own viewport, so no extra object stands between it and the content.
    s->viewport = view;
    s->vertical = true;
    s->horizontal = false;
    return s;
}

}  // namespace aranea::scenes::menu
