// The shipped test zone's navigation input, read once for the navigation tests.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/files.h"
#include "platform/nav/nav_mesh.h"
#include "scenes/zone/zone_geometry.h"
#include "scenes/zone/zone_loader.h"

namespace aranea::nav::test {

// The first caller reads and parses the file, and later calls share the result. If that throws,
// the static stays uninitialised and the next call tries again.
inline const zone::ZoneModel& test_zone() {
    static zone::ZoneModel z = [] {
        auto text = core::read_file(std::string(ARANEA_ASSET_SOURCE) + "/zones/test.zone.json");
        if (!text) throw std::runtime_error("test zone missing");
        auto m = zone::load_zone(*text);
        if (!m) throw std::runtime_error(m.why());
        return m.value();
    }();
    return z;
}

// Shared and const: a test that needs altered geometry has to copy it.
inline const NavGeometry& test_geometry() {
    static NavGeometry g = zone::zone_nav_geometry(test_zone());
    return g;
}

// All callers get the same mesh object, so a change made through the pointer would reach the tests
// that run later in the process.
inline std::shared_ptr<NavMesh> test_mesh() {
    static std::shared_ptr<NavMesh> m = [] {
        auto r = NavMesh::build(test_geometry());
        if (!r) throw std::runtime_error(r.why());
        return r.value();
    }();
    return m;
}

}  // namespace aranea::nav::test
