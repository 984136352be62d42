// The real scenes put in each state a player meets (menu panels, the match screen with its
// notices, the lobby's zone picker and room list, chat, end screens), headless or in a window,
// each in a fresh data directory removed at the end.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace aranea::render { class Window; class Renderer; }
namespace aranea::test { class LoopbackRanking; }

namespace aranea::test_screens {

class ScreenWorld {
public:
    // Opens scene ("Menu", "Local", "Juego") on a w x h screen; windowed draws it in a real
    // window (false from ok() when no display or no OpenGL is there).
    ScreenWorld(const std::string& scene, int w, int h, bool windowed, bool left_handed = false,
                bool consent_answered = true);
    ~ScreenWorld();
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

    core::World& world() { return *world_; }
    // Frames of 1/60 s (with the window's events pumped).
    void run(float seconds);
    // Moves to another screen size and lays the UI out for it.
    void resize(int w, int h);
    // A live object by name, hidden ones included.
    core::Object* find(const std::string& name);
    // Writes the last frame; false without a window.
    bool screenshot(const std::string& path);
    render::Renderer* renderer() { return renderer_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<test::LoopbackRanking> ranking_;
    std::unique_ptr<render::Window> window_;
    std::unique_ptr<core::World> world_;
    render::Renderer* renderer_ = nullptr;
    bool ok_ = false;
    std::string why_;
};

// One screen state: the scene it lives in and how a player gets there (run on the opened scene).
struct ScreenState {
    std::string name;
    std::string scene;
    bool left_handed = false;
    bool consent_answered = true;  // false: the first start, the consent dialog asks
    std::function<void(ScreenWorld&)> enter;
};

// Every state the layout checks and the pictures cover.
const std::vector<ScreenState>& screen_states();
const ScreenState* screen_state(const std::string& name);

// The back key pressed once, as the input layer takes it, and half a second after.
void press_back(ScreenWorld& s);
// Runs frames, with real time passing, until the named object shows (at most a few seconds).
void wait_shown(ScreenWorld& s, const std::string& name);
// Whether a live object of that name is shown.
bool shown(ScreenWorld& s, const std::string& name);

// The room list shown with n rooms of zone 1 (the new-room entry comes on top of them).
void show_room_list(ScreenWorld& s, int rooms);
// The multiplayer end screen with three players, the named winner reached the goal.
void show_end_of_three(ScreenWorld& s, const std::string& winner);

}  // namespace aranea::test_screens
