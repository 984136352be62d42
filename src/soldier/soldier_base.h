// What both soldier twins share: look and walk, the telescopic sight, the walking sway and
// footsteps, the shot ray with its hit series, the grenade's arc and blast, and the spider
// warning and attack sounds.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "match/actor_links.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "spiders/prey.h"

namespace aranea::anim { class ClipPlayer; }
namespace aranea::audio { class AudioClip; class AudioSource; }
namespace aranea::match { class DirectorBase; }
namespace aranea::physics { class CharacterController; }
namespace aranea::render { class MeshRenderer; }

namespace aranea::soldier {

class GrenadeBase;

struct SoldierTunables {
    static constexpr float stick_dead_zone = 0.01f;  // stick values strictly inside ±this read 0
    static constexpr float look_dead_zone = 0.15f;   // look-pad x sent to other devices
    static constexpr float move_gain = 2.5f;         // displacement = axes and gravity × step × this
    static constexpr float pitch_gain = 7;           // degrees per step at full look-pad y
    static constexpr float pitch_limit = 40;         // degrees up and down
    static constexpr float series_window = 8;        // s a hit series lives from its first hit
    static constexpr float flash_time = 0.1f;        // s the muzzle flash shows
    static constexpr float effect_time = 0.2f;       // s blood splash and sparks show
    static constexpr float sway_half = 0.41f;        // s of one sway side
    static constexpr float sway_full = 0.82f;        // s of a sway cycle
    static constexpr float grenade_release = 0.6f;   // normalised time of the arm clip at release
    static constexpr float grenade_spread = 2;       // m, landing point jitter about the marker
    static constexpr float grenade_arm_distance = 1; // m from the soldier before the grenade arms
    static constexpr float blast_radius = 2;         // m
    static constexpr float blast_self_damage = 40;   // health the thrower loses within the blast
    static constexpr float cleanup_delay = 0.5f;     // s from the blast to the clean-up
    static constexpr int ray_ignored_layer = 11;     // shots and the grenade's ray pass through it
};

class SoldierBase : public core::Component, public match::SoldierLink, public spiders::Prey {
public:
    SoldierBase();
    SoldierBase(const SoldierBase&) = default;

    // Settings (scene).
    core::Ref<core::Object> cuerpo, arma, p_mira, punto_mira, canon, cameraPivot, CubeCamina;
    core::Ref<core::Object> sangredisparo, explosion, soldado2, Puntodisparo;
    core::Ref<core::Object> SonidoDisparo, SonidoAviso, SonidoArana1, SonidoArana2;
    core::Ref<core::Object> ManoGranada, Mygranada, Explo_granada, Target;
    std::vector<std::shared_ptr<audio::AudioClip>> sonidoarana;  // 13 spider attack clips
    std::vector<std::shared_ptr<audio::AudioClip>> m_pazos;      // 7 footstep clips
    std::shared_ptr<audio::AudioClip> soundDisparo, soundBomba;
    float distanciray = 40;     // m, shot range
    float stepInterval = 0.35f; // s; after a footstep its clip length + 0.1
    float stepLength = 0.5f;    // m between footsteps
    int puntos = 50;            // points per kill
    float RotSpeed = 6;         // degrees per step at full look-pad x
    float RotFric = 1;
    float RotSmoothness = 8;    // yaw interpolation per second
    float firingAngle = 24;     // degrees, grenade launch angle
    float gravity = 9.8f;       // m/s², grenade arc

    // Fetched at creation.
    core::Ref<physics::CharacterController> character;
    core::Ref<render::MeshRenderer> mcanon;
    core::Ref<anim::ClipPlayer> anim2, animcamina;
    core::Ref<audio::AudioSource> sonido, sonidoD, sonidoAvi, sonidoAra1, sonidoAra2;

    // State.
    core::Ref<core::Object> enemi;  // spider last hit
    bool swchispa = false;
    float tiempochispa = 0;
    float horizontal = 0, vertical = 0;
    bool comenzar = true;
    float distancia = 0;        // a non-spider hit shows sparks only beyond this
    float cuentacamina = 0;
    float rotation = 0;         // camera pitch, degrees
    double stepTime = 0;        // game clock before which no footstep plays
    glm::vec3 lastStep{0.0f};
    bool swpasos = true;
    int granada = 0;
    int num_dispa = 0;          // counted hits of the running series
    float Value = 0;            // target yaw, degrees
    glm::quat Quaternion_Rotate_F{1, 0, 0, 0}, Quaternion_Rotate_T{1, 0, 0, 0};
    bool swmira = false;
    glm::vec3 Target_granada{0.0f};
    bool sw1 = false;           // the grenade reported a strike
    float tmp_curaarana = 0;
    bool swsangre = false;
    float tmp_sangre = 0;

    // One step of yaw and pitch from the look pad (h, v in -1..1).
    void PlayerRotation(float h, float v);
    float cabeceo() const override { return rotation; }
    // One step of walking sway and footsteps.
    void caminar();
    // Toggles the telescopic sight.
    void Telescopi() override;
    // One own shot now.
    void Fuego();
    // Called by the grenade when it strikes something.
    void Colision_Granada() { sw1 = true; }

    // Prey.
    void arana_aviso() override;
    void arana_ataca1() override;
    void arana_ataca2() override;

    // A landing point within the spread about the aim marker, from its position now.
    glm::vec3 draw_grenade_target();
    // Throw sequences (started by name in the original order: throw, flight, clean-up).
    core::Sequence Lanza_Granada();
    core::Sequence LanzandoGranada();
    core::Sequence Quitar_granada();
    // Grenade flight state of the running throw.
    float Vx = 0, Vy = 0, flightDuration = 0, elapse_time = 0;
    // Throws begun, grenades released and blasts so far (tests).
    int throws() const { return throws_; }
    int releases() const { return releases_; }
    int blasts() const { return blasts_; }
    int shots() const { return shots_; }
    // The grenade behaviour on Mygranada, or nullptr.
    GrenadeBase* grenade() const;

    void awake() override;
    void start() override;

protected:
    // The director whose heridasSi / Puntuacion this soldier calls; nullptr when missing.
    virtual match::DirectorBase* director() const = 0;
    // An own shot met the padlock of door 1 or 2.
    virtual void padlock_shot(int which) = 0;
    // Hands the running hit count to the spider hit (3 kills it).
    virtual void give_count(core::Object& spider, int count) = 0;
    // The grenade left the hand (the single-player soldier fixes its landing point here).
    virtual void on_release() {}
    // Extra flight seconds added once a strike is reported.
    virtual float strike_bonus() const = 0;
    // The grenade was cleared after its blast.
    virtual void on_grenade_cleared() {}
    // The arm clip was cut before the grenade left the hand.
    virtual void on_throw_cut() {}
    // Whether a shot meeting this non-spider object shows sparks (other soldiers do not).
    virtual bool shows_sparks(const core::Object&) const { return true; }
    // Whether this copy's blast hurts and kills (a throw replayed for looks does not).
    virtual bool blast_counts() const { return true; }

    // Shared parts of the physics step.
    void read_stick(float x, float y);
    void pose_pitch();  // the camera pivot pitched by `rotation`
    void move_step(float dt);
    void series_expiry(float dt);
    void animation_step();
    void effect_timers(float dt);
    // The shot; own: counts, padlocks and sound.
    void fire(bool own);
    void blast();
    // Whether o is this soldier or one of its parts.
    bool is_own(const core::Object& o) const;

    int throws_ = 0, releases_ = 0, blasts_ = 0, shots_ = 0;
};

// Names of the six spiders.
bool is_spider(const std::string& name);

}  // namespace aranea::soldier
