// The end screen's rows: this player first with its own score, the later arrival in row 2,
// the trophy mark on the winner's row, and empty rows when alone.
#include <gtest/gtest.h>

#include "multiplayer/fin_juego.h"
#include "multiplayer/jugadores.h"

using namespace aranea::multiplayer;

namespace {

TEST(EndRows, OwnFirstLaterArrivalSecondWinnerMarked) {
    Jugadores r;
    r.add("Bob004");
    r.add("Ana007");
    r.add("Cid012");
    r.set("Bob004", 150);
    r.set("Ana007", 40);  // the registry may lag behind this device's own score
    r.set("Cid012", 250);
    auto rows = filas_fin(r, "Ana007", 90, "Cid012");
    EXPECT_EQ(rows[0].nombre, "Ana");
    EXPECT_EQ(rows[0].puntos, 90);
    EXPECT_EQ(rows[0].bandera, 7);
    EXPECT_FALSE(rows[0].cofre);
    EXPECT_EQ(rows[1].nombre, "Cid");
    EXPECT_EQ(rows[1].puntos, 250);
    EXPECT_TRUE(rows[1].cofre);
    EXPECT_EQ(rows[2].nombre, "Bob");
    EXPECT_EQ(rows[2].bandera, 4);
    EXPECT_FALSE(rows[2].cofre);
}

TEST(EndRows, AloneLeavesRowsTwoAndThreeUnused) {
    Jugadores r;
    r.add("Ana007");
    auto rows = filas_fin(r, "Ana007", 200, "Ana007");
    EXPECT_TRUE(rows[0].usada);
    EXPECT_TRUE(rows[0].cofre);
    EXPECT_FALSE(rows[1].usada);
    EXPECT_FALSE(rows[2].usada);
}

TEST(Registry, ScoresForUnknownNicknamesAddThemLeaversMoveOthersUp) {
    Jugadores r;
    EXPECT_TRUE(r.add("A001"));
    EXPECT_FALSE(r.add("A001"));  // one entry per nickname
    r.set("B002", 50);
    r.add("C003");
    EXPECT_TRUE(r.remove("A001"));
    EXPECT_FALSE(r.remove("A001"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.entries()[0].first, "B002");
    EXPECT_EQ(r.entries()[0].second, 50);
}

}  // namespace
