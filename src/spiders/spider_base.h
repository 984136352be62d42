// What both spider twins share: the spawn points, the colour, running and the special moves,
// the contact attack, facing, sight tests and the death effects of legs and blood pool.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace aranea::anim { class ClipPlayer; }
namespace aranea::nav { class NavAgent; }
namespace aranea::physics { class Collider; class RigidBody; }
namespace aranea::render { class Material; class MeshRenderer; }

namespace aranea::spiders {

class Prey;
class Pata_caida1;
class Sangre_suelo1;

struct SpiderTunables {
    static constexpr float bite_range = 1.7f;       // m, distancia1: contact at or below
    static constexpr float fast_range = 6.0f;       // m, distancia2: runs its clip faster below
    static constexpr float far_range = 20.0f;       // m, beyond it the spider only runs
    static constexpr float warn_range = 7.0f;       // m, the director warns below
    static constexpr float warn_sound_min = 4.0f;   // m, warning sound above this and below warn_range
    static constexpr float sight_range = 25.0f;     // m, a spawn point farther from the soldier is unseen
    static constexpr float destination_period = 1;  // s between destination refreshes
    static constexpr float turn_rate = 2.5f;        // facing interpolation per second
    static constexpr float move_period = 5;         // s between special-move draws
    static constexpr float contact_period = 0.3f;   // s between contact-attack draws
    static constexpr float jump_speed = 7;          // m/s agent speed while lunging
    static constexpr float near_speed = 1.2f;       // m/s beyond bite range
    static constexpr float contact_speed = 0.8f;    // m/s in contact
    static constexpr float bite = 0.5f;             // health taken by one bite
    static constexpr int colours = 5;               // body and leg materials
    static constexpr int sight_ignored_layer = 11;  // sight lines pass through this layer
    static constexpr float prey_pivot_height = 1.0f;  // m, a soldier's pivot above his feet at scale 1
    static constexpr float flight_reach = 1.2f;     // m, how far below his feet a spider on a flight still reaches
    static constexpr float side_radius = 1.0f;      // m, each spider closes in on its own side of the soldier, this far out
};

// Distance from a spider to a soldier as the bite range reads it: between their pivots, except
// that a spider standing lower than the soldier's feet by no more than a flight's rise over
// contact range (on a stair below him) counts as on his level, so it can bite his legs.
// pivot_height: the soldier's pivot above his feet (m).
float reach_distance(const glm::vec3& soldier_pivot, const glm::vec3& spider, float pivot_height);

// Leg offsets (x, z) from where the spider died, legs 1..6.
inline constexpr std::array<glm::vec2, 6> leg_offsets{{
    {0.0f, 0.0f}, {0.27f, 0.6f}, {0.3f, 0.0f}, {0.14f, -0.6f}, {-0.1f, 0.2f}, {-0.6f, -0.27f}}};

class SpiderBase : public core::Component {
public:
    SpiderBase();
    SpiderBase(const SpiderBase&) = default;

    // Settings (scene).
    std::string csvFile;                                    // level table text
    std::vector<std::shared_ptr<render::Material>> material;       // body by colour 0..4
    std::vector<std::shared_ptr<render::Material>> materialPatas;  // legs by colour 0..4
    std::vector<core::Ref<render::MeshRenderer>> objeto_arana;     // body renderers (coloured, hidden at death)
    std::vector<core::Ref<render::MeshRenderer>> patas_modelo;     // the model's own legs (leg colour)
    core::Ref<core::Object> sangreensuelo;                  // blood pool
    std::array<core::Ref<core::Object>, 6> Pata;            // loose legs Pata1..Pata6
    float distancia1 = SpiderTunables::bite_range;
    float distancia2 = SpiderTunables::fast_range;
    float side_radius = SpiderTunables::side_radius;  // m, how far out on its side of the soldier it stands

    // Fetched at creation.
    core::Ref<physics::RigidBody> rb;
    core::Ref<nav::NavAgent> agent;
    core::Ref<physics::Collider> CoArana;
    core::Ref<anim::ClipPlayer> animacion;
    std::array<core::Ref<render::MeshRenderer>, 6> mPata;
    core::Ref<Sangre_suelo1> psangreensuelo;
    std::array<core::Ref<Pata_caida1>, 6> pPata;

    // State.
    std::array<glm::vec3, 4> pos_arana{};  // 0, 1 outside; 2, 3 inside
    int juego = 0;
    bool swjugadorvisible = false;
    float timer2 = 0;
    int tiros = 0;       // hit count received; 3 kills
    bool swnuevaArana = false;   // dead, waiting to respawn
    bool swfinarana = false;     // death pending
    float tiempofinarana = 0;
    static constexpr float death_delay = 0.03f;  // s from the killing hit to the death

    // Deaths so far (tests and the event log).
    int deaths() const { return deaths_; }
    int tipo = 0;        // colour 0..4
    float tiempo = 0;
    int tipoataque = 0, tipoataque_ant = 0, tipoataque1 = 0;
    float tiempotipo = 0;
    glm::vec3 posmuerta{0.0f};
    float distance = 100;
    bool swempezar = false;
    float tmp_cambiar = 0;
    bool sw_siposi = false;

    // Reads this spider's spawn points (rows of zone jue named after this object) into a new
    // pos_arana; missing rows leave (0, 0, 0).
    void posiciones(const std::string& csvText, const std::string& jue);
    // Sets tipo (clamped to 0..4) and gives the body and model legs that colour.
    void set_colour(int colo);
    // Shows or hides the body renderers.
    void set_body_shown(bool on);
    bool body_shown() const;

    // Plays "run" at clip speed s unless it is already playing.
    void run(float s);
    // The special-move timer and moves of the approach. True when a lunge started (the step ends).
    bool special_moves(float dt);
    // The approach at `distance`: beyond the far range it only runs; short of the bite range it
    // runs (faster within distancia2) and draws the special moves unless a lunge or strike plays.
    // True in bite range, where the contact step follows.
    bool approach(float dt);
    // The contact clip and attack sounds (prey may be null).
    void contact_attack(float dt, Prey* prey);
    // Turns about the vertical toward aim by the facing rate over dt; a zero direction leaves it.
    void face_toward(const glm::vec3& aim, float dt);
    // Death effects: posmuerta, clips stopped, blood pool and legs (in the dying colour) started.
    void death_effects();
    // The third hit arms the death; after death_delay the spider dies: effects, body, collider
    // and agent off, swnuevaArana set for its owner to bring it back, the kill logged.
    void death_check(float dt);
    int deaths_ = 0;
    // Where this spider walks to reach a soldier whose pivot is at soldier_pivot: its own side of
    // him (Spider1..6 spread round), pulled in where a wall or drop is nearer; the pivot itself
    // when he is off the mesh or the spider has no number.
    glm::vec3 approach_point(const glm::vec3& soldier_pivot) const;
    // Whether a line from `from` to `target`'s position, ignoring the sight layer, first meets a
    // collider whose object has one of the names.
    bool line_meets(const glm::vec3& from, core::Object* target,
                    const std::vector<std::string_view>& names) const;

    void awake() override;
    void start() override;

protected:
    // Fetches the components (at creation).
    void fetch_parts();
    // Makes legs and pool roots of their own (before the first update).
    void detach_parts();
};

// Names of the six spiders, "Spider1".."Spider6": true when name is one of them.
bool is_spider_name(std::string_view name);

}  // namespace aranea::spiders
