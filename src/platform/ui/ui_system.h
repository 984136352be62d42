// The UI: lays out every canvas each frame, routes pointer and text input to the widgets and,
// with a window, draws the canvases over the 3D picture. Headless it does all but drawing.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/system.h"
#include "platform/render/color.h"
#include "platform/ui/pointer.h"

namespace aranea::core { class World; class Object; }
namespace aranea::render { class Renderer; class Window; }

namespace aranea::ui {

class Canvas;
class Painter;
class InputField;
class RectTransform;

using render::Rect;

enum class Key { backspace, enter, escape, tab };

class UiSystem : public core::System {
public:
    // With a real renderer the canvases are drawn as its overlay; with the null one (or none)
    // only layout and input run. Both must outlive this system.
    explicit UiSystem(core::World& world, render::Renderer* renderer = nullptr);
    ~UiSystem() override;
    // Takes mouse, touch, text and key events from the window.
    void attach_window(render::Window& window);

    // The UI of a world (nullptr when none was added).
    static UiSystem* of(const core::World& world);

    // Lays out every canvas for a screen of core::Device's size (the frame does it too).
    void layout();
    // The topmost widget object under a screen point (pixels, y up) that takes presses, or
    // the topmost raycast target; nullptr over empty screen.
    core::Object* hit(glm::vec2 screen_point);
    // Whether the point lies over any raycast target (the 3D controls ignore such presses).
    bool over_ui(glm::vec2 screen_point) { return hit(screen_point) != nullptr; }
    // Whether a pointer is held on a UI widget.
    bool pointer_captured(int pointer) const;

    // Pointer input (screen pixels, y up). Presses, moves and releases of one pointer id.
    void pointer_down(int pointer, glm::vec2 p);
    void pointer_move(int pointer, glm::vec2 p);
    void pointer_up(int pointer, glm::vec2 p);
    void wheel(glm::vec2 p, glm::vec2 steps);
    // Text typed (UTF-8) and editing keys go to the focused input field.
    void text_input(const std::string& utf8);
    void key(Key k);
    InputField* focused_field() const;
    void set_focus(InputField* field);

    // Drag distance (pixels) after which a press becomes a drag.
    float drag_threshold = 10;

    void frame(core::World&) override;
    void object_destroyed(core::Object&) override;
    void scene_activated(core::World&) override;

    // Takes one raw platform event (an SDL_Event*) read by whoever pumps the queue.
    void handle_platform_event(const void* ev);

    // Draws every canvas with the given painter (the window backend calls it).
    void paint(Painter& painter);
    // Lays the canvases out for a w x h surface and says whether one picture or flat colour
    // among them hides all of it opaquely (a full-screen panel: the 3D view under it is not drawn).
    bool covers_screen(int w, int h);

private:
    struct Press {
        std::weak_ptr<core::Object> target;  // handler object the press began on
        std::weak_ptr<core::Object> drag;    // handler object that took the drag
        std::weak_ptr<core::Object> hit;     // what lay under the press
        glm::vec2 start{0, 0}, last{0, 0};
        bool dragging = false;
    };
    // Root canvases by sort order; sorted again only when the set or an order changed.
    const std::vector<Canvas*>& sorted_canvases();
    std::vector<Canvas*> canvases_;                 // sorted, as last laid out
    std::vector<std::pair<Canvas*, int>> seen_;     // last frame's roots and orders, world order
    std::vector<std::pair<Canvas*, int>> scratch_;
    core::World& world_;
    render::Renderer* renderer_;
    std::weak_ptr<void> renderer_alive_;
    render::Window* window_ = nullptr;
    int overlay_id_ = 0, listener_id_ = 0;
    std::map<int, Press> presses_;
    std::map<int, int64_t> fingers_;       // pointer id -> platform finger id
    glm::vec2 mouse_{0, 0};
    std::weak_ptr<core::Object> focused_;
    struct Node {                         // one drawn or hit-tested object, in draw order
        core::Object* object;
        RectTransform* rect;
        Rect clip;
    };
    std::vector<Node> nodes_;
    uint64_t laid_out_for_ = 0;             // the renderer's frame covers_screen laid out, 0: none
    void visit(core::Object& o, const Rect& parent, const Rect& clip, float scale);
    std::vector<core::Object*> clippers_;   // viewports of clipping scroll views
    struct Backend;
    std::unique_ptr<Backend> backend_;
};

}  // namespace aranea::ui
