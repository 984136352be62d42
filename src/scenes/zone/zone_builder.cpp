/*
 * Builds a zone's object tree in one pass and records the named doors, volumes, lights and anchors
 * in the ZoneBuild it returns. build_zone rejects a nameless zone, then a Builder makes the root,
 * the geometry, the doors with the inside volumes, the outside volume, the closing zones, the
 * lights and the anchors. Shapes and placements come from the zone geometry functions, so scene
 * objects and navigation input agree. Switching colliders or renderers off leaves out components,
 * not the named objects.
 */
#include "scenes/zone/zone_builder.h"

#include "platform/core/transform.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/box_set_collider.h"
#include "platform/physics/mesh_collider.h"
#include "scenes/zone/zone_door_gate.h"
#include "scenes/zone/zone_render.h"

namespace aranea::zone {
namespace {

struct DoorTunables {
    static constexpr float trigger_margin = 0.4f;   // m, door trigger wider than the doorway
    static constexpr float padlock_height = 1.0f;   // m above the sill
    static constexpr float padlock_inset = 0.15f;   // m from the leaf's free edge
    static constexpr glm::vec3 padlock_size{0.15f, 0.2f, 0.08f};
};

// Holds references to the world and the zone, which must outlive the run, and a copy of the
// options. run moves out_ away at the end, so a Builder serves for one build.
class Builder {
public:
    Builder(core::World& w, const ZoneModel& z, const ZoneBuildOptions& o) : world_(w), zone_(z), opt_(o) {}

    ZoneBuild run() {
        out_.root = world_.create(zone_.name);
        geometry();
        core::Object* doors = child(out_.root, "doors");
        core::Object* volumes = child(out_.root, "volumes");
        for (const ZoneBuilding& b : zone_.buildings) {
            for (const ZoneDoor& d : b.doors) door(doors, b, d);
            ZoneBox3 in = inside_box(b);
            core::Object* v = child(volumes, b.inside_volume, in.centre);
            trigger(*v, glm::vec3(0.0f), in.size);
            out_.volumes[b.inside_volume] = v;
        }
        // One collider of many boxes: walking from one box into the next is no crossing.
        core::Object* outside = child(volumes, zone_.outside_volume);
        // The object stands at the origin, so world-space box centres can be used as local ones.
        if (opt_.colliders) {
            auto* set = outside->add<physics::BoxSetCollider>(true);
            for (const ZoneBox3& box : outside_boxes(zone_)) set->add_box(box.centre, box.size);
        }
        out_.volumes[zone_.outside_volume] = outside;
        for (const ZoneBuilding& b : zone_.buildings)
            for (const ZoneDoor& d : b.doors)
                if (d.kind == DoorKind::padlocked) {
                    // closing_box is relative to the building, so its position is added here;
                    // place_door does the same for doors.
                    glm::vec3 c = d.closing_box.centre + b.position;
                    core::Object* cz = child(volumes, d.closing_zone, c);
                    trigger(*cz, glm::vec3(0.0f), d.closing_box.size);
                    out_.volumes[d.closing_zone] = cz;
                }
        core::Object* lights = child(out_.root, "lights");
        for (const ZoneLight& l : zone_.lights) {
            core::Object* o = child(lights, l.name, l.position);
            o->transform().set_euler_angles(l.euler);
            if (opt_.renderers) detail::add_light(*o, l);
            out_.lights[l.name] = o;
        }
        core::Object* anchors = child(out_.root, "anchors");
        for (const ZoneAnchor& a : zone_.anchors) {
            core::Object* o = child(anchors, a.name, a.position);
            o->transform().set_euler_angles({0, a.yaw, 0});
            out_.anchors[a.name] = o;
        }
        return std::move(out_);
    }

private:
    // Sets the world position, so at means the same under any parent. Door parts are created
    // directly instead, as they need positions local to the turned door.
    core::Object* child(core::Object* parent, const std::string& name, const glm::vec3& at = glm::vec3(0.0f)) {
        core::Object* o = world_.create(name, parent);
        o->transform().set_position(at);
        return o;
    }

    void trigger(core::Object& o, const glm::vec3& centre, const glm::vec3& size) {
        if (opt_.colliders) o.add<physics::BoxCollider>(centre, size, true);
    }

    void geometry() {
        core::Object* g = child(out_.root, "geometry");
        out_.meshes = zone_meshes(zone_);
        out_.nav_geometry = zone_nav_geometry(zone_);
        // Vertices are already in world space, so the mesh objects stay at the origin.
        for (const ZoneMesh& m : out_.meshes) {
            core::Object* o = child(g, m.name);
            o->set_layer(opt_.geometry_layer);
            if (opt_.colliders) o->add<physics::MeshCollider>(m.positions, m.indices);
            if (opt_.renderers) detail::add_renderer(*o, m);
        }
    }

    // A box mesh of the given size centred on the object.
    ZoneMesh box_mesh(const std::string& name, const std::string& material, const glm::vec3& size) {
        ZoneMesh m;
        m.name = name;
        m.material = material;
        m.add_box(-size / 2.0f, size / 2.0f, zone_.material_color(material));
        return m;
    }

    void door(core::Object* parent, const ZoneBuilding& b, const ZoneDoor& d) {
        DoorPlacement p = place_door(b, d);
        core::Object* root = child(parent, d.name, p.position);
        // For an outer wall the yaw turns local +z outward, so the local offsets below hold for
        // all four sides.
        root->transform().set_euler_angles({0, p.yaw, 0});
        out_.doors[d.name] = root;

        const float w = d.width, h = d.height;
        const float wall = b.wall_thickness;
        // A false door's trigger starts at the door's plane and runs outward. A real doorway is
        // covered from both sides: with a 0.3 wall and a trigger depth of 1 the box is 2.3 deep,
        // centred on the door.
        if (d.kind == DoorKind::false_door) {
            trigger(*root, {0, h / 2, d.trigger_depth / 2}, {w + DoorTunables::trigger_margin, h, d.trigger_depth});
        } else {
            trigger(*root, {0, h / 2, 0}, {w + DoorTunables::trigger_margin, h, wall + 2 * d.trigger_depth});
        }

        const float side = d.hinge_left ? -1.0f : 1.0f;  // local x of the hinge edge
        // The hinge sits on the doorway's edge and the leaf is shifted back by the same amount, so
        // a resting leaf is centred in the doorway and turning the hinge swings it about that
        // edge. For a left hinge and width 1.2, the hinge is at -0.6 and the leaf at +0.6 from it.
        core::Object* hinge = world_.create(d.hinge, root);
        hinge->transform().set_local_position({side * w / 2, 0, 0});
        core::Object* leaf = world_.create(d.leaf, hinge);
        leaf->set_layer(opt_.geometry_layer);
        leaf->transform().set_local_position({-side * w / 2, h / 2, 0});
        // Leaves a 1 cm gap all round the leaf inside the doorway.
        const glm::vec3 leaf_size(w - 0.02f, h - 0.02f, ZoneTunables::leaf_thickness);
        if (opt_.colliders) leaf->add<physics::BoxCollider>(glm::vec3(0.0f), leaf_size, false);
        if (opt_.renderers) detail::add_renderer(*leaf, box_mesh(d.leaf, "door", leaf_size));
        if (d.kind != DoorKind::false_door) {
            auto* gate = root->add<ZoneDoorGate>();
            gate->leaf = leaf;
            gate->width = w;
            // The same box zone_nav_geometry adds as a gate; the two must stay equal, since the
            // component reports its doorway by these corners.
            const ZoneBox3 box = door_gate_box(b, d);
            gate->gate_min = box.centre - box.size / 2.0f;
            gate->gate_max = box.centre + box.size / 2.0f;
        }

        if (d.kind != DoorKind::padlocked) return;
        // The padlock hangs on the outside face at the leaf's free edge.
        const float free_x = -side * (w / 2 - DoorTunables::padlock_inset);
        const float face = ZoneTunables::leaf_thickness / 2 + DoorTunables::padlock_size.z / 2;
        // Hung on the door root, not the leaf, so it does not follow the leaf's movement.
        core::Object* pad = world_.create(d.padlock, root);
        pad->set_tag(d.padlock_tag);
        pad->set_layer(opt_.geometry_layer);
        pad->transform().set_local_position({free_x, DoorTunables::padlock_height, face});
        if (opt_.colliders) pad->add<physics::BoxCollider>(glm::vec3(0.0f), DoorTunables::padlock_size, false);
        if (opt_.renderers) detail::add_renderer(*pad, box_mesh(d.padlock, "padlock", DoorTunables::padlock_size));
        core::Object* chain = world_.create(d.chain, root);
        chain->transform().set_local_position({free_x, DoorTunables::padlock_height + 0.15f, face * 0.5f});
        const glm::vec3 chain_size(0.3f, 0.05f, 0.03f);
        if (opt_.renderers) detail::add_renderer(*chain, box_mesh(d.chain, "padlock", chain_size));
    }

    core::World& world_;
    const ZoneModel& zone_;
    ZoneBuildOptions opt_;
    ZoneBuild out_;
};

}  // namespace

core::Object* ZoneBuild::find(const std::string& name) const {
    // Searched in this order: a name shared by a door and a volume gives the door.
    for (auto* m : {&doors, &volumes, &anchors, &lights})
        if (auto it = m->find(name); it != m->end()) return it->second;
    return nullptr;
}

bool zone_renderers_available() { return detail::renderers_available(); }

core::Result<ZoneBuild> build_zone(core::World& world, const ZoneModel& zone, const ZoneBuildOptions& options) {
    if (zone.name.empty()) return core::Status::fail("zone build: the zone has no name");
    return Builder(world, zone, options).run();
}

}  // namespace aranea::zone
