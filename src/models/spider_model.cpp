#include "models/spider_model.h"

#include <cmath>

#include "models/mesh_kit.h"
#include "models/round_look.h"
#include "models/palette.h"
#include "platform/anim/clip_player.h"
#include "platform/anim/state_animator.h"
#include "platform/core/world.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::models {

using kit::MeshKit;
using kit::segment;
using kit::trs;
namespace shapes = render::shapes;

namespace {

constexpr float kHip = 0.55f;                                 // m, leg roots above ground
constexpr float kLegZ[4] = {0.42f, 0.22f, 0.02f, -0.18f};     // leg roots, front to back
constexpr float kRestYaw[4] = {-40.0f, -12.0f, 14.0f, 40.0f}; // right legs; left = 180 - yaw
constexpr glm::vec3 kKnee{0.72f, 0.42f, 0};                   // in the leg's own frame, +x out
// kHip + kKnee.y + kFoot.y is 0.55 + 0.42 - 0.97 = 0, so a leg at rest just touches the ground; a
// change to one of these heights needs a matching change in another.
constexpr glm::vec3 kFoot{0.58f, -0.97f, 0};                  // from the knee

const render::Color kWhite{1, 1, 1, 1};
const render::Color kShade{0.7f, 0.7f, 0.7f, 1};
const render::Color kEye{0.9f, 0.05f, 0.02f, 1};
const render::Color kFang{0.85f, 0.8f, 0.65f, 1};

// The mirror flips x and keeps z: leg 0 rests at -40 on the right and 180 + 40 = 220 on the left,
// both pointing ahead of straight out.
float rest_yaw(bool left, int i) { return left ? 180.0f - kRestYaw[i] : kRestYaw[i]; }
// Forward swing in degrees turned into this leg's yaw offset.
float swing(bool left, float fwd) { return left ? fwd : -fwd; }

// Merges the parts into one mesh drawn with one material, so the colours passed here are what sets
// the parts apart. The ball has radius 0.5, which makes each scale a full size: the first part is
// 0.62 wide, 0.36 high and 0.7 long.
render::MeshPtr body_mesh() {
    MeshKit k;
    auto ball = shapes::sphere(0.5f, 20, 14);
    // Cephalothorax, abdomen with a pale hourglass patch and ridges, head.
    k.add(ball, trs({0, kHip, 0.12f}, {}, {0.62f, 0.36f, 0.7f}), kWhite);
    k.add(ball, trs({0, kHip + 0.2f, -0.62f}, {-12, 0, 0}, {0.82f, 0.66f, 1.0f}), kWhite);
    k.add(ball, trs({0, kHip + 0.48f, -0.62f}, {-12, 0, 0}, {0.22f, 0.08f, 0.36f}), {1.6f, 1.5f, 1.3f, 1});
    // Three thin bands at z -0.35, -0.57 and -0.79. At 0.86 they are wider than the abdomen's
    // 0.82, so they stand out at its sides.
    for (int r = 0; r < 3; ++r)
        k.add(ball, trs({0, kHip + 0.22f, -0.35f - 0.22f * float(r)}, {-12, 0, 0}, {0.86f, 0.5f, 0.08f}), kShade);
    k.add(ball, trs({0, kHip + 0.02f, 0.52f}, {}, {0.4f, 0.3f, 0.36f}), kWhite);
    return k.mesh();
}

// Laid out around the origin of "Cabeza", not of the body, so a clip that turns the head carries
// eyes and fangs along.
render::MeshPtr face_mesh() {
    MeshKit k;
    auto ball = shapes::sphere(0.5f, 10, 8);
    auto cone = shapes::cone(0.5f, 1.0f, 10);
    // Eight eyes: two big ones in front, six small in two arcs.
    k.add(ball, trs({-0.07f, 0.08f, 0.17f}, {}, glm::vec3(0.085f)), kEye);
    k.add(ball, trs({0.07f, 0.08f, 0.17f}, {}, glm::vec3(0.085f)), kEye);
    // s mirrors the arc; e = 0, 1, 2 steps the eyes out to x 0.05, 0.10 and 0.15 while each sits a
    // little lower and further back.
    for (int s = -1; s <= 1; s += 2)
        for (int e = 0; e < 3; ++e)
            k.add(ball, trs({s * (0.05f + 0.05f * float(e)), 0.13f - 0.015f * float(e), 0.12f - 0.03f * float(e)}, {},
                            glm::vec3(0.045f)),
                  kEye);
    // Chelicerae and fangs.
    for (int s = -1; s <= 1; s += 2) {
        k.add(ball, trs({s * 0.07f, -0.06f, 0.16f}, {}, {0.1f, 0.16f, 0.1f}), kShade);
        k.add(cone, trs({s * 0.07f, -0.08f, 0.2f}, {180, 0, float(s) * 10}, {0.05f, 0.16f, 0.05f}), kFang);
    }
    return k.mesh();
}

// Runs from the leg root at the origin to kKnee, in the plane z = 0, so one mesh serves both
// sides, which differ by yaw alone. The balls cover the joints at either end.
render::MeshPtr thigh_mesh() {
    MeshKit k;
    auto cyl = shapes::cylinder(0.5f, 1.0f, 8);
    auto ball = shapes::sphere(0.5f, 8, 6);
    k.add(cyl, segment(glm::vec3(0), kKnee, 0.09f), kWhite);
    k.add(ball, trs(glm::vec3(0), {}, glm::vec3(0.12f)), kWhite);
    k.add(ball, trs(kKnee, {}, glm::vec3(0.11f)), kWhite);
    // Bristles along the upper leg.
    for (int b = 1; b < 4; ++b) {
        // b = 1, 2, 3 places bristles at a quarter, half and three quarters of the thigh, clear of
        // both joints.
        glm::vec3 p = kKnee * (float(b) / 4.0f);
        k.add(cyl, segment(p, p + glm::vec3(0.02f, 0.09f, 0), 0.012f), kShade);
    }
    return k.mesh();
}

render::MeshPtr shin_mesh() {
    MeshKit k;
    auto cyl = shapes::cylinder(0.5f, 1.0f, 8);
    auto cone = shapes::cone(0.5f, 1.0f, 8);
    k.add(cyl, segment(glm::vec3(0), kFoot * 0.8f, 0.07f), kWhite);
    // The claw takes the last fifth of the shin. The right-hand matrix acts first, so the cone
    // shifts by half its unit height along its own axis before segment() places it.
    k.add(cone, segment(kFoot * 0.8f, kFoot, 0.1f) * trs({0, -0.5f, 0}), kShade);
    return k.mesh();
}

// The swing is signed per side and the lift is not. With fwd 22, L1 gets 220 + 22 = 242 and R1
// gets -40 - 22 = -62, which moves both feet forward.
glm::vec3 leg_euler(bool left, int i, float fwd, float lift) {
    return {0.0f, rest_yaw(left, i) + swing(left, fwd), lift};
}

std::string leg_path(bool left, int i) { return "Modelo/" + leg_name(left, i); }

}  // namespace

// i counts from 0 but the names from 1, so leg_name(true, 0) is "L1".
std::string leg_name(bool left, int i) { return std::string(left ? "L" : "R") + std::to_string(i + 1); }

anim::Clip spider_run_clip() {
    anim::Clip c;
    c.name = "run";
    c.length = 0.5f;
    c.wrap = anim::WrapMode::loop;
    // Alternating tetrapods: L1 R2 L3 R4 swing together, the others half a cycle later.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            bool left = side == 0;
            // True for even i on the left and odd i on the right: i = 0 admits L1, i = 1 admits
            // R2.
            bool group_a = ((i % 2 == 0) == left);
            float ph = group_a ? 0.0f : 0.25f;
            std::vector<anim::Key<glm::vec3>> keys;
            const float fwd[4] = {22, 0, -22, 0};
            const float lift[4] = {0, 0, 0, 20};  // lifted while swinging back to the front
            for (int s = 0; s <= 4; ++s) {
                float t = float(s) * 0.125f;
                // The later group reads the tables two entries ahead, half of the four-step cycle:
                // 2, 3, 0, 1, 2. Step 4 lands on the same entry as step 0, so the loop closes
                // without a jump.
                int k = (s + (ph > 0 ? 2 : 0)) % 4;
                keys.push_back({t, leg_euler(left, i, fwd[k], lift[k])});
            }
            c.rotation_euler(leg_path(left, i), keys);
        }
    // The body is highest at 0.125 s and 0.375 s, the moments when one group or the other is
    // lifted in mid-swing.
    c.position("Modelo", {{0, {0, 0, 0}}, {0.125f, {0, 0.04f, 0}}, {0.25f, {0, 0, 0}}, {0.375f, {0, 0.04f, 0}},
                          {0.5f, {0, 0, 0}}});
    return c;
}

// Crouches until 0.15 s, peaks 0.9 up at 0.45 s and is back at rest at 0.8 s. The tracks move
// "Modelo" and its legs, so the leap leaves the root's own position alone.
anim::Clip spider_jump_clip() {
    anim::Clip c;
    c.name = "jump";
    c.length = 0.8f;
    c.wrap = anim::WrapMode::once;
    c.position("Modelo", {{0, {0, 0, 0}}, {0.15f, {0, -0.15f, 0}}, {0.45f, {0, 0.9f, 0.3f}},
                          {0.7f, {0, 0.05f, 0.1f}}, {0.8f, {0, 0, 0}}});
    c.rotation_euler("Modelo", {{0, {0, 0, 0}}, {0.15f, {8, 0, 0}}, {0.45f, {-18, 0, 0}}, {0.8f, {0, 0, 0}}});
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            bool left = side == 0;
            // This is a lift angle: at the peak the front pair rises 35 degrees and the others 12,
            // while the first two pairs reach 15 forward and the last two trail 15 back.
            float front = i == 0 ? 35.0f : 12.0f;
            c.rotation_euler(leg_path(left, i), {{0, leg_euler(left, i, 0, 0)},
                                                 {0.15f, leg_euler(left, i, 0, -12)},
                                                 {0.45f, leg_euler(left, i, i < 2 ? 15.0f : -15.0f, front)},
                                                 {0.8f, leg_euler(left, i, 0, 0)}});
        }
    return c;
}

anim::Clip spider_ataca_clip() {
    anim::Clip c;
    c.name = "ataca";
    c.length = 0.6f;
    c.wrap = anim::WrapMode::once;
    // Rears up with the front legs raised, then strikes down.
    c.rotation_euler("Modelo", {{0, {0, 0, 0}}, {0.25f, {-28, 0, 0}}, {0.4f, {12, 0, 0}}, {0.6f, {0, 0, 0}}});
    c.position("Modelo", {{0, {0, 0, 0}}, {0.25f, {0, 0.2f, -0.1f}}, {0.4f, {0, 0, 0.25f}}, {0.6f, {0, 0, 0}}});
    for (int side = 0; side < 2; ++side) {
        bool left = side == 0;
        // The key times match those of the body tracks above: legs are highest at 0.25 s as the
        // body rears and come down at 0.4 s as it pitches forward. Retiming one means retiming the
        // other.
        c.rotation_euler(leg_path(left, 0), {{0, leg_euler(left, 0, 0, 0)}, {0.25f, leg_euler(left, 0, 25, 65)},
                                             {0.4f, leg_euler(left, 0, 30, -5)}, {0.6f, leg_euler(left, 0, 0, 0)}});
        c.rotation_euler(leg_path(left, 1), {{0, leg_euler(left, 1, 0, 0)}, {0.25f, leg_euler(left, 1, 15, 35)},
                                             {0.4f, leg_euler(left, 1, 10, 0)}, {0.6f, leg_euler(left, 1, 0, 0)}});
    }
    return c;
}

anim::Clip spider_ataca1_clip() {
    anim::Clip c;
    c.name = "ataca1";
    c.length = 0.7f;
    c.wrap = anim::WrapMode::once;
    // A lunging bite: the body shoots forward and dips, front legs clawing in turn.
    c.position("Modelo", {{0, {0, 0, 0}}, {0.2f, {0, 0.05f, -0.15f}}, {0.35f, {0, -0.05f, 0.45f}},
                          {0.7f, {0, 0, 0}}});
    c.rotation_euler("Modelo", {{0, {0, 0, 0}}, {0.2f, {-8, 0, 0}}, {0.35f, {14, 0, 0}}, {0.7f, {0, 0, 0}}});
    // The head is a child of "Modelo", so this turn adds to the body's pitch.
    c.rotation_euler("Modelo/Cabeza", {{0, {0, 0, 0}}, {0.3f, {-15, 0, 0}}, {0.4f, {20, 0, 0}}, {0.7f, {0, 0, 0}}});
    for (int side = 0; side < 2; ++side) {
        bool left = side == 0;
        // Delays the right leg: its keys fall at 0.25 s and 0.45 s, the left's at 0.1 s and 0.3 s.
        // The offset must stay below 0.4, or the third key would reach the closing one at 0.7 s.
        float off = left ? 0.0f : 0.15f;
        c.rotation_euler(leg_path(left, 0), {{0, leg_euler(left, 0, 0, 0)}, {0.1f + off, leg_euler(left, 0, 30, 50)},
                                             {0.3f + off, leg_euler(left, 0, 20, -5)}, {0.7f, leg_euler(left, 0, 0, 0)}});
    }
    return c;
}

SpiderModel build_spider(core::World& world, const std::string& name, int colour) {
    SpiderModel m;
    m.root = world.create(name);
    m.model = world.create("Modelo", m.root);
    auto body_mats = spider_body_materials();
    auto leg_mats = spider_leg_materials();
    const int c = (colour >= 0 && colour < spider_colours) ? colour : 0;

    render::MeshRenderer* r = nullptr;
    kit::part(world, m.model, "Cuerpo", glm::vec3(0), body_mesh(), body_mats[c], &r);
    m.body.push_back(r);
    core::Object* head = world.create("Cabeza", m.model);
    head->transform().set_local_position({0, kHip + 0.02f, 0.62f});
    kit::part(world, head, "Cara", glm::vec3(0), face_mesh(), body_mats[c], &r);
    // The eyes glow a little in the dark.
    r->own_material().emission = {0.25f, 0.0f, 0.0f, 0};
    m.body.push_back(r);

    auto thigh = thigh_mesh();
    auto shin = shin_mesh();
    auto opaque_leg = leg_mats[c]->copy();
    opaque_leg->blend = render::BlendMode::opaque;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            bool left = side == 0;
            core::Object* leg = world.create(leg_name(left, i), m.model);
            leg->transform().set_local_position({left ? -0.22f : 0.22f, kHip, kLegZ[i]});
            leg->transform().set_local_euler_angles(leg_euler(left, i, 0, 0));
            auto* tr = leg->add<render::MeshRenderer>(thigh, opaque_leg);
            m.legs.push_back(tr);
            core::Object* knee = kit::part(world, leg, "Rodilla", kKnee, shin, opaque_leg, &r);
            (void)knee;
            m.legs.push_back(r);
        }

    {
        // The round look: one soft ball over the body, as long and wide as the body and
        // as tall as the standing legs, so it fills the same space.
        auto* look = m.root->add<RoundLook>();
        look->body = m.body[0];
        look->spider = m.body[0]->mesh;
        const glm::vec3 lo = look->spider->bounds_min(), hi = look->spider->bounds_max();
        const glm::vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        MeshKit k;
        k.add(shapes::sphere(1.0f, 20, 14), trs(centre - glm::vec3(0, half.y * 0.15f, 0), {}, half * glm::vec3(1.25f, 1.3f, 1.1f)),
              {1, 1, 1, 1});
        look->round = k.mesh();
        look->hidden = m.legs;
    }
    for (auto* parts : {&m.body, &m.legs})
        for (render::MeshRenderer* part : *parts) part->cast_shadows = true;
    auto* player = m.root->add<anim::ClipPlayer>();
    player->add_clip(spider_run_clip());
    player->add_clip(spider_jump_clip());
    player->add_clip(spider_ataca_clip());
    player->add_clip(spider_ataca1_clip());
    return m;
}

// n goes into the name alone; the shape is the same for every n.
core::Object* build_loose_leg(core::World& world, int n, int colour) {
    core::Object* leg = world.create("Pata" + std::to_string(n));
    MeshKit k;
    auto cyl = shapes::cylinder(0.5f, 1.0f, 8);
    auto ball = shapes::sphere(0.5f, 8, 6);
    auto cone = shapes::cone(0.5f, 1.0f, 8);
    // A severed leg lying along x: thigh, knee and shin with its claw, a torn red stump.
    glm::vec3 a(-0.6f, 0.06f, 0), b(0.1f, 0.12f, 0.08f), f(0.75f, 0.05f, -0.05f);
    k.add(cyl, segment(a, b, 0.09f), {1, 1, 1, 1});
    k.add(ball, trs(b, {}, glm::vec3(0.11f)), {1, 1, 1, 1});
    k.add(cyl, segment(b, f, 0.07f), {1, 1, 1, 1});
    k.add(cone, segment(f, f + glm::vec3(0.15f, -0.04f, 0), 0.08f) * trs({0, -0.5f, 0}), {0.7f, 0.7f, 0.7f, 1});
    k.add(ball, trs(a, {}, glm::vec3(0.12f)), {1.6f, 0.25f, 0.2f, 1});
    auto mats = spider_leg_materials();
    auto* r = leg->add<render::MeshRenderer>(k.mesh(), mats[(colour >= 0 && colour < spider_colours) ? colour : 0]->copy());
    leg->add<RoundLook>()->hidden = {r};
    return leg;
}

core::Object* build_blood_pool(core::World& world) {
    core::Object* pool = world.create("sangre_suelo");
    auto disc = shapes::cylinder(0.5f, 0.01f, 24);
    auto m1 = std::make_shared<render::Material>(render::Color{0.45f, 0.02f, 0.02f, 1}, true);
    m1->blend = render::BlendMode::alpha;
    m1->render_queue = 1;
    pool->add<render::MeshRenderer>(disc, m1);
    // Equals the first key of the spreading clip, so the pool doesn't change size as the state
    // begins.
    pool->transform().set_local_scale({0.2f, 1, 0.2f});
    // Splatter: a second, darker, irregular part spreading with the first.
    core::Object* second = world.create("sangre_suelo2", pool);
    MeshKit k;
    for (int s = 0; s < 6; ++s) {
        // 1.047 rad is about 60 degrees, so six blobs go once round, at distances cycling through
        // 0.45, 0.57 and 0.69.
        float a = float(s) * 1.047f + 0.3f;
        float d = 0.45f + 0.12f * float(s % 3);
        // The 0.004 rise keeps the top faces of the splatter and the main disc from coinciding.
        k.add(disc, trs({d * std::cos(a), 0.004f, d * std::sin(a)}, {}, {0.35f + 0.05f * float(s % 2), 1, 0.28f}),
              {1, 1, 1, 1});
    }
    // Copied once blend and queue are set, so the splatter shares both and differs in colour.
    auto m2 = m1->copy();
    m2->set_color({0.3f, 0.01f, 0.01f, 1});
    second->add<render::MeshRenderer>(k.mesh(), m2);
    pool->transform().set_position({0, 0.02f, 0});

    auto* anim = pool->add<anim::StateAnimator>();
    anim::AnimState st;
    st.name = "sangresuelo";
    st.clip.name = "sangresuelo";
    st.clip.wrap = anim::WrapMode::clamp;
    // The disc is 1 across, so the keys read as widths: 0.2, then 1.2 at 0.4 s, then a slower
    // spread to 2.0 by 1.8 at 1.5 s. The splatter, as a child, grows along; y stays 1 to keep its
    // height offset.
    st.clip.scale("", {{0, {0.2f, 1, 0.2f}}, {0.4f, {1.2f, 1, 1.2f}}, {1.5f, {2.0f, 1, 1.8f}}});
    anim->add_state(std::move(st));
    return pool;
}

}  // namespace aranea::models
