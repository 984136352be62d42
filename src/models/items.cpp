/*
 * Builds each prop as one merged mesh on one new object. The builders collect tinted primitives in
 * a MeshKit, and single() hands the finished mesh to a renderer with a white material, so the
 * colours come from the vertices. The skeletons share the skull, bone and ribs helpers, which add
 * to the caller's kit; build_skeleton poses them by variant and then shifts the vertices to ground
 * level. The round primitives have radius 0.5, so the scales given to them read as diameters.
 */
#include "models/items.h"

#include <cmath>

#include "models/mesh_kit.h"
#include "platform/core/world.h"
#include "platform/render/mesh_factory.h"
#include "platform/render/mesh_renderer.h"

namespace aranea::models {

using kit::MeshKit;
using kit::segment;
using kit::trs;
namespace shapes = render::shapes;

namespace {

const render::Color kBone{0.86f, 0.83f, 0.72f, 1};
const render::Color kBoneDark{0.6f, 0.57f, 0.48f, 1};
const render::Color kGold{1.0f, 0.78f, 0.22f, 1};

core::Object* single(core::World& w, const std::string& name, const MeshKit& k, render::MaterialPtr mat) {
    core::Object* o = w.create(name);
    o->add<render::MeshRenderer>(k.mesh(), std::move(mat));
    return o;
}

// Lays the head out around its own centre and multiplies every part by m on the left, so skull,
// jaw and eyes turn as one piece. The eyes sit at z 0.1, close to the front of the 0.23 deep
// cranium, so the face looks along local +z.
void skull(MeshKit& k, glm::vec3 at, glm::vec3 euler) {
    auto ball = shapes::sphere(0.5f, 12, 10);
    glm::mat4 m = trs(at, euler);
    k.add(ball, m * trs({0, 0.02f, 0}, {}, {0.19f, 0.2f, 0.23f}), kBone);
    k.add(ball, m * trs({0, -0.08f, 0.06f}, {}, {0.12f, 0.07f, 0.12f}), kBone);  // jaw
    k.add(ball, m * trs({-0.045f, 0.02f, 0.1f}, {}, glm::vec3(0.05f)), {0.05f, 0.04f, 0.03f, 1});
    k.add(ball, m * trs({0.045f, 0.02f, 0.1f}, {}, glm::vec3(0.05f)), {0.05f, 0.04f, 0.03f, 1});
}

// r is the radius of the shaft, doubled for segment because the cylinder is 1 across. With the
// default 0.03 the shaft is 0.06 thick and the end knobs 0.09. Two bones given the same end point
// share a knob there, which reads as a joint.
void bone(MeshKit& k, glm::vec3 a, glm::vec3 b, float r = 0.03f) {
    auto cyl = shapes::cylinder(0.5f, 1.0f, 8);
    auto ball = shapes::sphere(0.5f, 8, 6);
    k.add(cyl, segment(a, b, r * 2), kBone);
    k.add(ball, trs(a, {}, glm::vec3(r * 3)), kBoneDark);
    k.add(ball, trs(b, {}, glm::vec3(r * 3)), kBoneDark);
}

// The cage lies along local z with its open side towards +y; m brings it into the pose.
void ribs(MeshKit& k, glm::mat4 m) {
    auto cyl = shapes::cylinder(0.5f, 1.0f, 8);
    k.add(cyl, m * segment({0, 0, -0.25f}, {0, 0, 0.25f}, 0.05f), kBone);  // spine
    for (int i = 0; i < 5; ++i) {
        // Five pairs from z -0.18 to 0.18, inside the spine's ends at -0.25 and 0.25.
        float z = -0.18f + 0.09f * float(i);
        for (int s = -1; s <= 1; s += 2) {
            // Each rib is two straight pieces meeting at x 0.14, y 0.08: one goes outwards from
            // the spine, the next bends up and slightly back in.
            k.add(cyl, m * segment({0, 0, z}, {s * 0.14f, 0.08f, z}, 0.025f), kBone);
            k.add(cyl, m * segment({s * 0.14f, 0.08f, z}, {s * 0.12f, 0.18f, z}, 0.025f), kBone);
        }
    }
}

}  // namespace

core::Object* build_trophy(core::World& world) {
    MeshKit k;
    auto box = shapes::box();
    auto cyl = shapes::cylinder(0.5f, 1.0f, 16);
    auto ball = shapes::sphere(0.5f, 14, 10);
    const render::Color wood{0.42f, 0.25f, 0.12f, 1}, iron{0.25f, 0.25f, 0.27f, 1};
    k.add(box, trs({0, 0.22f, 0}, {}, {0.9f, 0.44f, 0.6f}), wood);                 // chest
    k.add(box, trs({0, 0.45f, -0.32f}, {-70, 0, 0}, {0.9f, 0.06f, 0.6f}), wood);   // open lid
    // The bands are 0.46 by 0.62 around a chest of 0.44 by 0.6, so they stand 0.01 proud on each
    // side. Equal sizes would put faces in the same plane and make them flicker.
    for (int s = -1; s <= 1; s += 2) k.add(box, trs({s * 0.38f, 0.22f, 0}, {}, {0.05f, 0.46f, 0.62f}), iron);
    k.add(box, trs({0, 0.3f, 0.305f}, {}, {0.1f, 0.12f, 0.02f}), kGold);            // lock plate
    // The chest is a solid box with its top at 0.44. The flattened ball spans y 0.41 to 0.51, so
    // only its upper part shows, as a heap.
    k.add(ball, trs({0, 0.46f, 0.05f}, {}, {0.7f, 0.1f, 0.45f}), kGold);            // coins
    // The cup's pieces overlap so that no gap shows: foot 0.47 to 0.53, stem 0.52 to 0.68, bowl
    // 0.66 to 0.9.
    k.add(cyl, trs({0, 0.5f, 0.05f}, {}, {0.12f, 0.06f, 0.12f}), kGold);            // cup foot
    k.add(cyl, trs({0, 0.6f, 0.05f}, {}, {0.04f, 0.16f, 0.04f}), kGold);            // stem
    k.add(ball, trs({0, 0.78f, 0.05f}, {}, {0.26f, 0.24f, 0.26f}), kGold);          // bowl
    for (int s = -1; s <= 1; s += 2)
        k.add(cyl, trs({s * 0.16f, 0.8f, 0.05f}, {0, 0, 90}, {0.07f, 0.03f, 0.07f}), kGold);  // handles
    auto mat = kit::lit({1, 1, 1, 1});
    // One material covers the whole mesh, so this warm glow also falls on the wood and iron, not
    // just the gold.
    mat->emission = {0.12f, 0.09f, 0.02f, 0};
    return single(world, "trofeo", k, mat);
}

core::Object* build_medkit(core::World& world) {
    MeshKit k;
    auto box = shapes::box();
    k.add(box, trs({0, 0.15f, 0}, {}, {0.5f, 0.3f, 0.2f}), {0.95f, 0.95f, 0.93f, 1});
    k.add(box, trs({0, 0.33f, 0}, {}, {0.16f, 0.04f, 0.05f}), {0.3f, 0.3f, 0.3f, 1});  // handle
    // A cross on the front and one on the back. The case ends at z 0.1 and the bars reach from
    // 0.097 to 0.107, so they are sunk in slightly yet stay visible.
    for (int s = -1; s <= 1; s += 2) {
        k.add(box, trs({0, 0.15f, s * 0.102f}, {}, {0.2f, 0.06f, 0.01f}), {0.85f, 0.05f, 0.05f, 1});
        k.add(box, trs({0, 0.15f, s * 0.102f}, {}, {0.06f, 0.2f, 0.01f}), {0.85f, 0.05f, 0.05f, 1});
    }
    return single(world, "botiquin", k, kit::lit({1, 1, 1, 1}));
}

core::Object* build_map_item(core::World& world) {
    MeshKit k;
    auto cyl = shapes::cylinder(0.5f, 1.0f, 16);
    auto box = shapes::box();
    k.add(box, trs({0, 0.2f, 0}, {}, {0.08f, 0.4f, 0.08f}), {0.35f, 0.22f, 0.1f, 1});          // stand
    // Turned 90 degrees about z, the cylinder lies along x. Its underside at 0.44 - 0.06 = 0.38
    // dips below the stand's top at 0.4, so the two join.
    k.add(cyl, trs({0, 0.44f, 0}, {0, 0, 90}, {0.12f, 0.5f, 0.12f}), {0.88f, 0.8f, 0.6f, 1}); // rolled map
    k.add(box, trs({0, 0.38f, 0.02f}, {-25, 0, 0}, {0.44f, 0.01f, 0.3f}), {0.82f, 0.74f, 0.55f, 1});
    // Has the same tilt as the sheet but is a little thicker, 0.012 against 0.01, so that it is
    // not buried in it.
    k.add(box, trs({0.05f, 0.39f, 0.04f}, {-25, 0, 0}, {0.12f, 0.012f, 0.1f}), {0.6f, 0.2f, 0.1f, 1});  // mark
    for (int s = -1; s <= 1; s += 2)
        k.add(cyl, trs({s * 0.26f, 0.44f, 0}, {0, 0, 90}, {0.14f, 0.03f, 0.14f}), {0.5f, 0.3f, 0.1f, 1});
    return single(world, "mapa", k, kit::lit({1, 1, 1, 1}));
}

core::Object* build_skeleton(core::World& world, int variant) {
    MeshKit k;
    // An unknown variant becomes 1 before the name is made, so asking for 7 yields "esqueleto1".
    if (variant < 1 || variant > skeleton_variants) variant = 1;
    switch (variant) {
        case 1:  // lying on its back
            skull(k, {0, 0.1f, 0.75f}, {-80, 0, 0});
            ribs(k, trs({0, 0.08f, 0.35f}, {0, 0, 180}) * trs({0, -0.1f, 0}));
            // Each leg is two bones that share the knee point; each arm is a single thinner bone
            // of radius 0.025.
            bone(k, {-0.12f, 0.05f, 0.0f}, {-0.15f, 0.05f, -0.45f});
            bone(k, {-0.15f, 0.05f, -0.45f}, {-0.18f, 0.05f, -0.9f});
            bone(k, {0.12f, 0.05f, 0.0f}, {0.2f, 0.05f, -0.44f});
            bone(k, {0.2f, 0.05f, -0.44f}, {0.28f, 0.05f, -0.86f});
            bone(k, {-0.2f, 0.05f, 0.55f}, {-0.45f, 0.05f, 0.3f}, 0.025f);
            bone(k, {0.2f, 0.05f, 0.55f}, {0.42f, 0.05f, 0.75f}, 0.025f);
            break;
        case 2:  // sitting against a wall
            skull(k, {0, 0.85f, 0.02f}, {25, 0, 10});
            // Tilted by 80 degrees, the 0.5 long spine stands almost upright from about y 0.25 to
            // 0.75, between the hips and the skull at 0.85.
            ribs(k, trs({0, 0.5f, -0.05f}, {-80, 0, 0}));
            bone(k, {-0.12f, 0.25f, 0.0f}, {-0.2f, 0.35f, 0.4f});
            bone(k, {-0.2f, 0.35f, 0.4f}, {-0.22f, 0.04f, 0.7f});
            bone(k, {0.12f, 0.25f, 0.0f}, {0.25f, 0.05f, 0.45f});
            bone(k, {0.25f, 0.05f, 0.45f}, {0.3f, 0.04f, 0.9f});
            bone(k, {-0.2f, 0.7f, 0.0f}, {-0.3f, 0.35f, 0.1f}, 0.025f);
            bone(k, {0.2f, 0.7f, 0.0f}, {0.35f, 0.3f, 0.2f}, 0.025f);
            break;
        case 3:  // curled on its side
            skull(k, {0.1f, 0.12f, 0.55f}, {0, 30, 80});
            ribs(k, trs({0, 0.15f, 0.15f}, {0, 20, 90}));
            bone(k, {0.0f, 0.08f, -0.15f}, {0.35f, 0.08f, 0.1f});
            bone(k, {0.35f, 0.08f, 0.1f}, {0.1f, 0.06f, 0.35f});
            bone(k, {-0.05f, 0.1f, -0.1f}, {0.3f, 0.1f, -0.2f});
            break;
        // After the range check only variant 4 gets here. A higher skeleton_variants would send
        // the new numbers here too until they have a case.
        default:  // scattered bones
            skull(k, {0.3f, 0.1f, 0.2f}, {-20, 70, 15});
            bone(k, {-0.4f, 0.04f, 0.0f}, {0.05f, 0.04f, -0.25f});
            bone(k, {-0.2f, 0.04f, 0.4f}, {0.0f, 0.04f, 0.1f});
            bone(k, {0.4f, 0.04f, -0.3f}, {0.1f, 0.04f, -0.6f});
            bone(k, {-0.6f, 0.03f, -0.4f}, {-0.5f, 0.03f, -0.1f}, 0.025f);
            ribs(k, trs({-0.1f, 0.05f, 0.6f}, {0, 60, 160}));
            break;
    }
    // Rest the lowest bone on the ground.
    render::Mesh& mesh = *k.mesh();
    // Moves the vertices rather than the object, so the root's origin stays at ground level and
    // can be placed straight on a floor. A lowest point at 0.02 gives a lift of -0.02.
    const float lift = -mesh.bounds_min().y;
    for (auto& p : mesh.positions) p.y += lift;
    // The positions were written directly, so the mesh has to be told.
    mesh.mark_changed();
    return single(world, "esqueleto" + std::to_string(variant), k, kit::lit({1, 1, 1, 1}));
}

// Centred on the origin: the body spans y -0.06 to 0.06, so it turns about its middle.
core::Object* build_grenade(core::World& world) {
    MeshKit k;
    auto ball = shapes::sphere(0.5f, 12, 10);
    auto cyl = shapes::cylinder(0.5f, 1.0f, 10);
    const render::Color olive{0.22f, 0.28f, 0.14f, 1}, metal{0.55f, 0.55f, 0.5f, 1};
    k.add(ball, trs({0, 0, 0}, {}, {0.1f, 0.12f, 0.1f}), olive);
    // Three ridges at y -0.03, 0 and 0.03. At the middle the body is 0.1 across and the ridge
    // 0.105, so even there it stands out.
    for (int i = -1; i <= 1; ++i) k.add(cyl, trs({0, 0.03f * float(i), 0}, {}, {0.105f, 0.008f, 0.105f}), olive);
    k.add(cyl, trs({0, 0.07f, 0}, {}, {0.04f, 0.03f, 0.04f}), metal);
    k.add(cyl, trs({0.02f, 0.06f, 0}, {0, 0, -20}, {0.015f, 0.09f, 0.03f}), metal);  // lever
    k.add(cyl, trs({-0.03f, 0.08f, 0}, {90, 0, 0}, {0.025f, 0.004f, 0.025f}), metal);  // pin ring
    return single(world, "granada", k, kit::lit({1, 1, 1, 1}));
}

}  // namespace aranea::models
