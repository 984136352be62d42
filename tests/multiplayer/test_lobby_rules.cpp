// The lobby's room list, zone lights, room-list entries, network nicknames and spawn slots.
#include <gtest/gtest.h>

#include <set>

#include "multiplayer/lista_salas.h"
#include "multiplayer/nickname.h"
#include "multiplayer/puesto_salida.h"
#include "platform/core/random.h"

using namespace aranea;
using namespace aranea::multiplayer;

namespace {

// Checks the lobby's rules on hand-made data, with no network. Room reports go into ListaSalas
// through actualizar, which merges them into the list it already holds; the zone lights, the
// entries of a zone and the names for new rooms are then derived from that list. The remaining
// tests cover free functions that turn a player count, a nickname or what a device sees into a
// result. Random generators get fixed seeds, so the draws repeat from run to run.
net::RoomInfo room(const std::string& name, int players, bool visible = true, bool removed = false) {
    return {name, players, 3, visible, removed};
}

TEST(RoomList, ZoneThreeWithOneAndThreePlayersShowsNewJoinAndFull) {
    ListaSalas l;
    l.actualizar({room("Zone3_1200", 1), room("Zone1_3000", 3), room("Zone3_4100", 3)});
    auto lit = l.zonas_abiertas();
    EXPECT_EQ(lit, (std::array<bool, 5>{false, false, true, false, false}));
    core::Random rnd(7);
    auto e = l.entradas("Zone3_", rnd);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].juga, 0);
    EXPECT_EQ(e[0].mname.substr(0, 6), "Zone3_");
    EXPECT_EQ(e[1].mname, "Zone3_1200");
    EXPECT_EQ(e[2].mname, "Zone3_4100");
    EXPECT_EQ(aspecto_entrada(e[1].juga).texto_boton, "Join");
    EXPECT_EQ(aspecto_entrada(e[2].juga).texto_num, "3/3");
    EXPECT_EQ(aspecto_entrada(e[2].juga).texto_boton, "Full");
    EXPECT_FALSE(aspecto_entrada(e[2].juga).se_puede_unir);
}

TEST(RoomList, ReportsReplaceRemoveAndHide) {
    ListaSalas l;
    l.actualizar({room("Zone2_1000", 1), room("Zone2_1001", 2)});
    // One report can do both: Zone2_1000 goes from 1 to 2 players in place, and the removed flag
    // drops Zone2_1001.
    l.actualizar({room("Zone2_1000", 2), room("Zone2_1001", 2, true, true)});
    ASSERT_EQ(l.salas().size(), 1u);
    EXPECT_EQ(l.salas()[0].juga, 2);
    // A room reported as not visible leaves the list just as a removed one does, and can return
    // with a later report.
    l.actualizar({room("Zone2_1000", 2, false)});
    EXPECT_TRUE(l.salas().empty());
    l.actualizar({room("Zone2_1000", 3)});
    EXPECT_EQ(l.zonas_abiertas(), (std::array<bool, 5>{}));  // a full room lights nothing
    l.vaciar();
    EXPECT_TRUE(l.salas().empty());
}

TEST(RoomList, ZonePrefixesAreTheFirstSixCharacters) {
    // Zone 0 means no zone. The match is case-sensitive and must begin at the first character;
    // "Zone1" is one character short, while "Zone3_" is enough without a number.
    struct Case { const char* name; int zone; } cases[] = {
        {"Zone1_1000", 1}, {"Zone5_4999", 5}, {"Zone6_1000", 0}, {"zone1_1000", 0},
        {"Zone1", 0}, {"Zone3_", 3}, {"XZone2_1000", 0}, {"", 0},
    };
    for (auto& c : cases) EXPECT_EQ(zona_de_sala(c.name), c.zone) << c.name;
    ListaSalas l;
    l.actualizar({room("Zone9_1000", 1), room("Lobby", 1)});
    EXPECT_EQ(l.zonas_abiertas(), (std::array<bool, 5>{}));
}

TEST(RoomList, NewRoomNameAvoidsListedNamesAndStaysInRange) {
    ListaSalas l;
    std::vector<net::RoomInfo> taken;
    // The loop takes 1000 to 4998, which is 3999 of the 4000 possible names, so the expected
    // result does not depend on the seed.
    for (int n = 1000; n < 4999; ++n) taken.push_back(room("Zone4_" + std::to_string(n), 1));
    l.actualizar(taken);
    core::Random rnd(3);
    EXPECT_EQ(l.nombre_nuevo("Zone4_", rnd), "Zone4_4999");  // the one left
    // This report is added to the earlier 3999, which uses up the last name.
    l.actualizar({room("Zone4_4999", 2)});
    EXPECT_EQ(l.nombre_nuevo("Zone4_", rnd), "");            // none left: no new-room entry
    EXPECT_EQ(l.entradas("Zone4_", rnd).size(), 4000u);
    std::set<std::string> seen;
    ListaSalas empty;
    // Names drawn here are not reported back to the list, so repeats are allowed. 200 even draws
    // from 4000 values give about 195 different ones, so more than 150 shows a real spread.
    for (int i = 0; i < 200; ++i) {
        std::string n = empty.nombre_nuevo("Zone1_", rnd);
        int v = std::stoi(n.substr(6));
        EXPECT_GE(v, 1000);
        EXPECT_LT(v, 5000);
        seen.insert(n);
    }
    EXPECT_GT(seen.size(), 150u);
}

TEST(RoomList, EntryLooksByPlayerCount) {
    struct Case { int juga; const char* name; const char* shown; const char* boton; const char* num; bool joinable; } cases[] = {
        {0, "Zone1_1234", "New Game", "Play", "0/3", true},
        {1, "Zone1_1234", "Room 1234", "Join", "1/3", true},
        {2, "Zone4_4999", "Room 4999", "Join", "2/3", true},
        {3, "Zone1_1234", "Room 1234", "Full", "3/3", false},
        {4, "Zone1_1234", "Room 1234", "Full", "3/3", false},
        {1, "odd", "Room odd", "Join", "1/3", true},
    };
    for (auto& c : cases) {
        auto a = aspecto_entrada(c.juga);
        EXPECT_EQ(nombre_entrada(c.name, c.juga), c.shown) << c.juga;
        EXPECT_EQ(a.texto_boton, c.boton) << c.juga;
        EXPECT_EQ(a.texto_num, c.num) << c.juga;
        EXPECT_EQ(a.se_puede_unir, c.joinable) << c.juga;
    }
}

TEST(Nickname, FlagDigitsAreAddedAndReadBack) {
    // The flag is padded to three digits, 7 becoming 007, so the name can be recovered by cutting
    // a fixed length.
    EXPECT_EQ(nickname_jugar("Ana", 7), "Ana007");
    EXPECT_EQ(nickname_jugar("Ana", 12), "Ana012");
    EXPECT_EQ(nickname_jugar("Ana", 203), "Ana203");
    EXPECT_EQ(nombre_visible("Ana007"), "Ana");
    EXPECT_EQ(bandera_de("Ana012"), 12);
    EXPECT_EQ(bandera_de("Ana0x2"), 0);  // a malformed name from a peer reads as no flag
    EXPECT_EQ(nombre_visible("007"), "");
    // The last three characters are cut whether or not they are digits, so "Bob" leaves an empty
    // name.
    EXPECT_EQ(nombre_visible("Bob"), "");
}

TEST(SpawnSlots, TemplateAndColumnByWhatTheDeviceSees) {
    struct Case { bool master, sees2, sees3; const char* plantilla; int col; } cases[] = {
        {true, false, false, "Jugador1", 0},   // the room's creator
        {true, true, true, "Jugador1", 0},     // a master always takes the first column
        {false, false, false, "Jugador2", 1},  // second player
        {false, false, true, "Jugador2", 1},
        {false, true, false, "Jugador3", 2},   // third player
        {false, true, true, "Jugador1", 3},    // master gone: the last column, not the master's
    };
    // For a device that is not master, sees2 is decisive first: while it is false the slot is
    // Jugador2 whatever sees3 says. Once it is true, sees3 chooses between the third and the last
    // column.
    for (auto& c : cases) {
        auto p = elegir_puesto(c.master, c.sees2, c.sees3);
        EXPECT_EQ(p.plantilla, c.plantilla);
        EXPECT_EQ(p.columna, c.col);
    }
    EXPECT_EQ(punto_salida(4, 0), glm::vec3(239, 1.26f, 254));
    EXPECT_EQ(punto_salida(2, 3), glm::vec3(94, 1.21f, 145));
    EXPECT_EQ(punto_salida(5, 1), glm::vec3(143.5f, 1.14f, 245));
    EXPECT_FLOAT_EQ(escala_soldado(3), 0.8f);
    EXPECT_FLOAT_EQ(escala_soldado(2), 1.0f);
}

}  // namespace
