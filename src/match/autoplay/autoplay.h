// The autoplay bot: plays a single-player match through the same touch axes ("Joystick",
// "Touchpad") and screen buttons a player uses. It picks the level and the zone, walks the
// navigation mesh, turns to spiders and fires, throws grenades at groups, takes the medkit
// when hurt, picks up the map, shoots padlocks in its way, heads for the trophy, and leaves
// the end screen. With ARANEA_BOT_TRACE set in the environment it prints its state to stderr
// every two seconds (goal, position, path corner, spiders in sight, health, axes).
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::match {

class DirectorBase;
class NuevaArana1;
class Nueva_Arana;

struct AutoplayTunables {
    static constexpr float think_period = 0.05f;    // s between decisions
    static constexpr float repath_period = 1.5f;   // s between path searches
    static constexpr float fire_period = 0.25f;    // s between fire presses of the best player
    static constexpr float sight_range = 25.0f;    // m, spiders farther are ignored
    static constexpr float aim_tolerance = 5.0f;   // degrees off a target that still fires
    static constexpr float engage_range = 12.0f;   // m, nearer spiders are turned to and fought
    static constexpr float skill_min = 0.05f;       // the weakest player the bot plays (1 = best)
    static constexpr float max_reaction = 3.0f;    // s the weakest player takes to notice a spider
    static constexpr float view_half_angle = 60.0f;  // degrees either side of the view that are seen
    static constexpr float hearing_range = 2.5f;   // m, a spider this close is noticed from behind
    static constexpr float max_wobble = 20.0f;     // degrees the weakest player's aim wanders
    static constexpr float wobble_period = 0.6f;   // s between changes of the wander
    static constexpr float give_up_time = 5.0f;    // s on one target before dropping it
    static constexpr float ignore_time = 6.0f;     // s a dropped target stays ignored
    static constexpr float hurt_health = 45.0f;    // below this the medkit is the goal
    static constexpr float corner_reached = 0.5f;  // m, a path corner counts as reached
    static constexpr float stuck_time = 2.0f;      // s without progress before sidestepping
    static constexpr float turn_gain = 1.0f / 60;  // look-pad deflection per degree of error
    static constexpr float max_turn = 0.7f;        // largest look-pad deflection
    static constexpr float no_progress_time = 5.0f;  // s without a metre and a half of way made
    static constexpr float menu_delay = 0.8f;      // s before a menu choice
    static constexpr float end_delay = 3.0f;       // s on the end screen before leaving
    static constexpr float new_room_wait = 4.0f;   // s, longest wait before opening a new room
};

class Autoplay : public core::ComponentOf<Autoplay> {
public:
    // What the bot is doing now (tests and logs read it).
    std::string goal;
    float skill() const { return skill_; }
    int presses = 0;   // buttons pressed
    int grenades = 0;  // grenade presses

    void update() override;

private:
    void menu(NuevaArana1& d);
    // The multiplayer lobby: a zone ("autoplay_zone", else by the seed), then a listed room of
    // it with a free place, else a new one; the error panels lead back to the menu.
    void lobby(Nueva_Arana& d);
    void play(DirectorBase& d);
    bool press(const std::string& button);
    void axes(glm::vec2 stick, glm::vec2 pad);
    core::Object* camera_of(core::Object* player);
    bool visible(const glm::vec3& eye, core::Object& target) const;
    bool alive(core::Object& spider) const;
    bool ignored(core::Object* spider);
    glm::vec3 goal_position(DirectorBase& d);
    bool follow_path(DirectorBase& d, const glm::vec3& from, glm::vec2& stick, float& yaw_error);

    float menu_timer_ = 0, think_ = 0, fire_timer_ = 0, path_timer_ = 0, stuck_timer_ = 0, end_timer_ = 0;
    float sidestep_ = 0, sidestep_dir_ = 1;
    core::Ref<DirectorBase> director_;
    core::Ref<core::Object> camera_;
    int level_ = 0, zone_ = 0;
    std::vector<glm::vec3> path_;
    size_t corner_ = 0;
    glm::vec3 path_goal_{0.0f}, last_pos_{0.0f};
    glm::vec2 stick_{0.0f}, pad_{0.0f};
    struct Ignored { core::Object* who; float until; };
    std::vector<Ignored> ignore_;
    core::Object* target_ = nullptr;
    float target_time_ = 0;
    float skill_ = -1;  // drawn at the first menu choice
    core::Object* noticed_ = nullptr;
    float notice_timer_ = 0;
    glm::vec2 wobble_{0.0f};
    float wobble_timer_ = 0;
    glm::vec3 progress_pos_{0.0f};
    float progress_timer_ = 0;
    float new_room_wait_ = -1, lobby_waited_ = 0;
};

}  // namespace aranea::match
