// A one-line text field: pressing it focuses it; typed UTF-8 text is appended up to a limit.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/selectable.h"

namespace aranea::ui {

class InputField : public core::ComponentOf<InputField, Selectable> {
public:
    const std::string& text() const { return text_; }
    // Replaces the text, cut to the limit (whole characters); change handlers run.
    void set_text(const std::string& utf8);
    // Characters (code points) at most; 0 means no limit.
    int character_limit = 0;
    std::string placeholder;          // shown greyed while the text is empty
    float font_size = 24;             // canvas units
    Color text_color{0.1f, 0.1f, 0.1f, 1};
    Color background{1, 1, 1, 0.95f};

    bool focused() const { return focused_; }
    void focus();
    // Ends editing: end-edit handlers get the text.
    void unfocus();
    // Typed text (UTF-8): appended while focused, cut to the limit; invalid bytes dropped.
    void insert(const std::string& utf8);
    // Removes the last character.
    void backspace();
    int length() const;               // characters (code points)

    void on_value_changed(std::function<void(const std::string&)> fn) { changed_.push_back(std::move(fn)); }
    void on_end_edit(std::function<void(const std::string&)> fn) { end_.push_back(std::move(fn)); }
    void on_click(const PointerEvent& e) override;
    void on_disable() override;
    void paint(Painter& p, const RectTransform& rt) override;

private:
    friend class UiSystem;
    void notify();
    std::string text_;
    bool focused_ = false;
    std::vector<std::function<void(const std::string&)>> changed_, end_;
};


}  // namespace aranea::ui
