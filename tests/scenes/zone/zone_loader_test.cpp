/*
 * Feeds zone text to the loader and checks both outcomes: a good zone becomes a model with its
 * defaults filled in, and a bad one is refused with a message that says where the trouble is. Most
 * refusals come from a table of small edits, each applied to a fresh parse of the good text and
 * written out again, so the loader meets one mistake at a time. The last test turns to the shipped
 * zones, cuts or damages their text, and asks for one that does not exist.
 */
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scenes/zone/test_zone_text.h"
#include "platform/core/files.h"
#include "scenes/zone/zone_loader.h"

namespace aranea::zone {
namespace {

using json = nlohmann::json;

TEST(ZoneLoader, ReadsTheTestZone) {
    auto z = load_zone(test::test_zone_text());
    ASSERT_TRUE(z.is_ok()) << z.why();
    EXPECT_EQ(z->name, "zone_test");
    ASSERT_EQ(z->buildings.size(), 2u);
    const ZoneBuilding* casa1 = z->building("casa1");
    ASSERT_NE(casa1, nullptr);
    // The basement is floor -1, so a floor's number is not its index in this list.
    EXPECT_EQ(casa1->floors, (std::vector<int>{-1, 0, 1, 2}));
    EXPECT_EQ(casa1->stairs.size(), 3u);
    EXPECT_EQ(casa1->inside_volume, "dentro_casa1");
    ASSERT_EQ(casa1->doors.size(), 2u);
    // Doors, lights and buildings keep the order of the text, which is what lets tests here pick
    // them by index.
    const ZoneDoor& d = casa1->doors[0];
    EXPECT_EQ(d.kind, DoorKind::padlocked);
    EXPECT_EQ(d.padlock_tag, "Candado1");
    EXPECT_EQ(d.closing_zone, "controlpuerta11");
    EXPECT_EQ(d.hinge, "bisagra11");
    EXPECT_EQ(d.leaf, "porton11");
    // Defaults fill in the names the file leaves out.
    EXPECT_EQ(casa1->doors[1].hinge, "puerta_casa1_oeste_hinge");
    EXPECT_FALSE(casa1->doors[1].hinge_left);
    const ZoneBuilding* casa2 = z->building("casa2");
    ASSERT_NE(casa2, nullptr);
    EXPECT_EQ(casa2->doors[1].kind, DoorKind::false_door);
    EXPECT_EQ(casa2->walls.size(), 1u);
    EXPECT_EQ(z->outside_volume, "afuera");
    EXPECT_EQ(z->anchors_of_kind("chest").size(), 8u);
    EXPECT_EQ(z->anchors_of_kind("spider_spawn").size(), 4u);
    ASSERT_NE(z->anchor("cofre_4"), nullptr);
    // Positions are whole numbers, which floats hold exactly, so plain equality is enough.
    EXPECT_EQ(z->anchor("cofre_4")->position, glm::vec3(4, -3, 3));
    EXPECT_EQ(z->lights.size(), 3u);
    EXPECT_TRUE(z->lights[0].directional);
    EXPECT_EQ(z->material_color("roof"), glm::vec4(0.45f, 0.25f, 0.2f, 1));
    // A material without an entry comes back as opaque white instead of an error.
    EXPECT_EQ(z->material_color("unknown"), glm::vec4(1.0f));
}

// One change to the good file, and the field the error must name.
struct Malformed {
    const char* name;
    // Edits the parsed zone in place, before it is turned back into text.
    std::function<void(json&)> change;
    // Searched for as a part of the message, so a bare path leaves the wording free, while an
    // entry such as "name: missing" fixes the reason too.
    const char* field;
};

class ZoneLoaderRejects : public ::testing::TestWithParam<Malformed> {};

TEST_P(ZoneLoaderRejects, NamesTheField) {
    // Parsed anew for each case, so edits never add up.
    json j = json::parse(test::test_zone_text());
    GetParam().change(j);
    auto z = load_zone(j.dump());
    ASSERT_FALSE(z.is_ok());
    EXPECT_NE(z.why().find(GetParam().field), std::string::npos) << z.why();
}

// Both helpers return references into the document, so what a case assigns or erases through them
// changes j itself.
json& b0(json& j) { return j["buildings"][0]; }
json& b1(json& j) { return j["buildings"][1]; }

// Several edits fail by their numbers. An offset of 5.9 on a wall reaching 6 leaves 0.1 to the
// corner. Floors -1, 0, 2 skip 1. A stair from floor 2 has no floor above it. casa2 moved to x =
// 10 covers 5 to 15 and runs into casa1, which ends at 8. Raising a window's sill is reported
// against its height, because the two together are too tall for the storey. With two clashing
// names or buildings, the later one is blamed.
INSTANTIATE_TEST_SUITE_P(
    Fields, ZoneLoaderRejects,
    ::testing::Values(
        Malformed{"NoName", [](json& j) { j.erase("name"); }, "name: missing"},
        Malformed{"GroundArity", [](json& j) { j["ground"]["min"] = {1, 2, 3}; }, "ground.min"},
        Malformed{"GroundInverted", [](json& j) { j["ground"]["max"] = {-50, -50}; }, "ground.max"},
        Malformed{"NoFloors", [](json& j) { b0(j).erase("floors"); }, "buildings[0].floors: missing"},
        Malformed{"FloorsGap", [](json& j) { b0(j)["floors"] = {-1, 0, 2}; }, "buildings[0].floors"},
        Malformed{"FloorTwice", [](json& j) { b0(j)["floors"] = {0, 0}; }, "buildings[0].floors[1]"},
        Malformed{"FloorNotInteger", [](json& j) { b0(j)["floors"][1] = 0.5; }, "buildings[0].floors[1]"},
        Malformed{"UnknownWall", [](json& j) { b0(j)["doors"][0]["wall"] = "nort"; }, "buildings[0].doors[0].wall"},
        Malformed{"DoorKind", [](json& j) { b0(j)["doors"][0]["kind"] = "locked"; }, "buildings[0].doors[0].kind"},
        Malformed{"NoClosingZone", [](json& j) { b0(j)["doors"][0].erase("closing_zone"); },
                  "buildings[0].doors[0].closing_zone: missing"},
        Malformed{"NoPadlockTag", [](json& j) { b0(j)["doors"][0]["padlock"].erase("tag"); },
                  "buildings[0].doors[0].padlock.tag"},
        Malformed{"DoorOffWall", [](json& j) { b0(j)["doors"][0]["offset"] = 5.9; }, "buildings[0].doors[0].offset"},
        Malformed{"DoorTooTall", [](json& j) { b0(j)["doors"][0]["height"] = 2.9; }, "buildings[0].doors[0].height"},
        Malformed{"DoorNegativeWidth", [](json& j) { b0(j)["doors"][1]["width"] = -1; },
                  "buildings[0].doors[1].width: must be above 0"},
        Malformed{"DoorOnMissingFloor", [](json& j) { b1(j)["doors"][0]["floor"] = 4; }, "buildings[1].doors[0].floor"},
        Malformed{"HingeSide", [](json& j) { b0(j)["doors"][1]["hinge_side"] = "top"; },
                  "buildings[0].doors[1].hinge_side"},
        Malformed{"StairToNowhere", [](json& j) { b0(j)["stairs"][2]["from_floor"] = 2; },
                  "buildings[0].stairs[2].from_floor"},
        Malformed{"StairOutside", [](json& j) { b0(j)["stairs"][0]["start"] = {-9.0, 0}; },
                  "buildings[0].stairs[0].start"},
        Malformed{"StairDirection", [](json& j) { b0(j)["stairs"][0]["direction"] = "up"; },
                  "buildings[0].stairs[0].direction"},
        Malformed{"WindowTooHigh", [](json& j) { b0(j)["openings"][0]["sill"] = 2.0; },
                  "buildings[0].openings[0].height"},
        Malformed{"DiagonalWall", [](json& j) { b1(j)["walls"][0]["to"] = {4.7, 2.0}; }, "buildings[1].walls[0].to"},
        Malformed{"OpeningOnUnknownWall", [](json& j) { b1(j)["openings"][1]["wall"] = "pared"; },
                  "buildings[1].openings[1].wall"},
        Malformed{"Overlap", [](json& j) { b1(j)["position"] = {10, 0, 0}; }, "buildings[1].position"},
        Malformed{"OffGround", [](json& j) { b1(j)["position"] = {43, 0, 0}; }, "buildings[1].position"},
        Malformed{"DuplicateDoorName", [](json& j) { b1(j)["doors"][1]["name"] = "puerta11"; },
                  "buildings[1].doors[1].name"},
        Malformed{"DuplicateAnchor", [](json& j) { j["anchors"][1]["name"] = "soldado_inicio_1"; }, "anchors[1].name"},
        Malformed{"AnchorPosition", [](json& j) { j["anchors"][2]["position"] = "here"; }, "anchors[2].position"},
        Malformed{"LightType", [](json& j) { j["lights"][1]["type"] = "spot"; }, "lights[1].type"},
        Malformed{"MaterialColour", [](json& j) { j["materials"]["wall"] = {1, 1}; }, "materials.wall"},
        Malformed{"BuildingsNotArray", [](json& j) { j["buildings"] = 3; }, "buildings: not an array"},
        Malformed{"SizeNotNumber", [](json& j) { b0(j)["size"][0] = "big"; }, "buildings[0].size[0]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneLoader, RejectsTextThatIsNotAZoneObject) {
    // In turn: no text at all, an object cut short, two valid JSON values that are not objects,
    // and an object with something after it.
    for (const char* text : {"", "{", "[1, 2]", "\"zone\"", "{\"name\": \"z\"} trailing"}) {
        auto z = load_zone(text);
        EXPECT_FALSE(z.is_ok()) << text;
        EXPECT_FALSE(z.why().empty());
    }
}

// A shipped zone cut short or with a stray byte, and a missing file: a failure naming where,
// never a crash or a half-read zone.
TEST(ZoneLoader, DamagedShippedZonesFailWithTheirPath) {
    // The root is set for the whole process and is not put back here. The read by relative path
    // and load_zone_asset below depend on it.
    core::Package::set_root(ARANEA_ASSET_SOURCE);
    for (int n = 1; n <= 5; ++n) {
        const std::string rel = "zones/zone" + std::to_string(n) + ".zone.json";
        auto text = core::Package::read(rel);
        ASSERT_TRUE(text) << rel;
        // The undamaged text must load first; otherwise the failures below would prove nothing
        // about the damage.
        ASSERT_TRUE(load_zone(*text).is_ok()) << rel;
        // The cuts fall right at the start, early, in the middle and three bytes before the end,
        // where nearly everything has already been read.
        for (size_t cut : {size_t(1), text->size() / 7, text->size() / 2, text->size() - 3}) {
            auto z = load_zone(text->substr(0, cut));
            EXPECT_FALSE(z.is_ok()) << rel << " cut at " << cut;
            EXPECT_NE(z.why().find("zone:"), std::string::npos) << z.why();
        }
        std::string flipped = *text;
        // The quoted key is 8 characters long, so an offset of 12 lands on the fifth character
        // after it, in the value. A '#' cannot stand outside a string in JSON.
        flipped[flipped.find("\"floors\"") + 12] = '#';
        EXPECT_FALSE(load_zone(flipped).is_ok()) << rel << " with a stray byte in its floors";
    }
    // No zone of this number is among the shipped ones, and the message must give the full
    // relative path, not just the name passed in.
    auto missing = load_zone_asset("zone9");
    ASSERT_FALSE(missing.is_ok());
    EXPECT_NE(missing.why().find("zones/zone9.zone.json"), std::string::npos) << missing.why();
}

}  // namespace
}  // namespace aranea::zone
