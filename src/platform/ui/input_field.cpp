/*
 * Keeps one line of text, edits it at its end while focused, and paints it with a caret. Text
 * coming through set_text(), directly or from insert(), is sanitised, cut and compared before
 * handlers hear of it. Focus is shared with the world's UiSystem, so focus() and unfocus() go
 * through it when there is one.
 */
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/utf8.h"

namespace aranea::ui {

namespace {
std::string limited(const std::string& s, int limit) {
    return limit > 0 && utf8::count(s) > limit ? utf8::prefix(s, limit) : s;
}
}  // namespace

void InputField::set_text(const std::string& s) {
    // Cleaning comes first so the limit counts valid characters only.
    std::string t = limited(utf8::sanitize(s), character_limit);
    // One line: new lines become spaces.
    for (char& c : t)
        if (c == '\n') c = ' ';
    // Unchanged text is silent: with a limit of 5, inserting "x" after "hello" is cut back to
    // "hello" and calls no handler.
    if (t == text_) return;
    text_ = std::move(t);
    notify();
}

int InputField::length() const { return utf8::count(text_); }

void InputField::focus() {
    if (!interactable || !is_active_and_enabled()) return;
    if (focused_) return;
    if (UiSystem* ui = UiSystem::of(world())) ui->set_focus(this);
    else focused_ = true;
}

void InputField::unfocus() {
    if (!focused_) return;
    // Cleared before set_focus(), so a nested unfocus() returns at once and end handlers run once.
    focused_ = false;
    if (UiSystem* ui = UiSystem::of(world()); ui && ui->focused_field() == this) ui->set_focus(nullptr);
    auto list = end_;
    for (auto& fn : list)
        if (fn) fn(text_);
}

void InputField::insert(const std::string& s) {
    if (!focused_ || !interactable) return;
    set_text(text_ + s);
}

void InputField::backspace() {
    if (!focused_ || !interactable || text_.empty()) return;
    text_ = utf8::drop_last(text_);
    notify();
}

void InputField::notify() {
    // Iterating over a copy lets a handler register another one without invalidating the loop.
    auto list = changed_;
    for (auto& fn : list)
        if (fn) fn(text_);
}

void InputField::on_click(const PointerEvent&) { focus(); }

void InputField::on_disable() {
    Selectable::on_disable();
    unfocus();
}

void InputField::paint(Painter& p, const RectTransform& rt) {
    Rect r = rt.screen_rect();
    float s = rt.scale();
    Color tint = state_color();
    p.fill_rect(r, background * tint, 6 * s);
    p.frame_rect(r, focused_ ? Color(0.95f, 0.6f, 0.1f, 1) : Color(0, 0, 0, 0.5f), focused_ ? 2.5f * s : 1.5f * s, 6 * s);
    float pad = 10 * s;
    Rect inner{r.x + pad, r.y, std::max(0.0f, r.width - 2 * pad), r.height};
    TextStyle st;
    st.size = font_size * s;
    st.anchor = TextAnchor::middle_left;
    st.wrap = false;
    p.push_clip(inner);
    if (text_.empty() && !focused_) {
        st.color = Color(text_color.r, text_color.g, text_color.b, text_color.a * 0.45f);
        p.text(placeholder, inner, st);
    } else {
        st.color = text_color;
        glm::vec2 size = p.measure(text_, st.size, false, 0);
        // Long texts scroll so their end (and the caret) stays in view.
        float shift = std::max(0.0f, size.x + 4 * s - inner.width);
        Rect box{inner.x - shift, inner.y, inner.width + shift, inner.height};
        p.text(text_, box, st);
        if (focused_) {
            double t = world().time().real_time();
            if (std::fmod(t, 1.0) < 0.6) {
                float cx = box.x + size.x + 1.5f * s;
                p.fill_rect(Rect{cx, r.y + r.height * 0.2f, std::max(1.0f, 2 * s), r.height * 0.6f}, text_color);
            }
        }
    }
    p.pop_clip();
}

}  // namespace aranea::ui
