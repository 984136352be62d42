// Games sharing one data directory each own a seat file while they run: real files and real
// locks, a crashed game's file found again by the next start, old single-file installs read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "multiplayer/archivo_asiento.h"

using namespace aranea::multiplayer;
namespace fs = std::filesystem;

namespace {

class SeatFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("aranea-seats-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static Asiento seat(const std::string& player, const std::string& room) {
        Asiento a;
        a.sala = room;
        a.ficha = "token-" + room;
        a.jugador = player;
        a.zona = 2;
        a.salud = 40;
        a.puntos = 150;
        return a;
    }
    fs::path dir_;
};

TEST_F(SeatFiles, GamesRunningTogetherEachKeepTheirOwnSeat) {
    std::vector<std::unique_ptr<ArchivoAsiento>> games;
    std::set<fs::path> paths;
    for (const char* room : {"Zone1_1", "Zone1_2", "Zone1_3"}) {
        games.push_back(ArchivoAsiento::tomar(dir_, "Ana001"));
        ASSERT_TRUE(games.back());
        paths.insert(games.back()->ruta());
        ASSERT_TRUE(games.back()->guardar(seat("Ana001", room)));
    }
    EXPECT_EQ(paths.size(), 3u) << "three games, three files";
    EXPECT_EQ(games[0]->ruta(), dir_ / "seat.json") << "the first game keeps the old file name";
    const char* rooms[] = {"Zone1_1", "Zone1_2", "Zone1_3"};
    for (int i = 0; i < 3; ++i) {
        auto a = games[i]->leer();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->sala, rooms[i]);
    }
    // One stops for good: its seat goes, the others' stay.
    games[1]->olvidar();
    EXPECT_FALSE(games[1]->leer());
    EXPECT_TRUE(games[0]->leer());
    EXPECT_TRUE(games[2]->leer());
}

TEST_F(SeatFiles, AGameStartedAgainTakesTheSeatItsPlayerLeftNotOneInUse) {
    auto first = ArchivoAsiento::tomar(dir_, "Ana001");
    auto second = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->guardar(seat("Ana001", "Zone1_1")));
    ASSERT_TRUE(second->guardar(seat("Ana001", "Zone1_2")));
    const fs::path left = second->ruta();
    second.reset();  // the game stopped with its match still on
    auto again = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ruta(), left);
    ASSERT_TRUE(again->leer());
    EXPECT_EQ(again->leer()->sala, "Zone1_2") << "its own room, not the running game's";
}

TEST_F(SeatFiles, AnotherPlayersSeatIsLeftWhileAFreeFileIsThere) {
    auto bob = ArchivoAsiento::tomar(dir_, "Bob001");
    ASSERT_TRUE(bob && bob->guardar(seat("Bob001", "Zone3_9")));
    bob.reset();
    auto ana = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(ana);
    EXPECT_NE(ana->ruta(), dir_ / "seat.json");
    EXPECT_FALSE(ana->leer());
    auto bob_again = ArchivoAsiento::tomar(dir_, "Bob001");
    ASSERT_TRUE(bob_again && bob_again->leer());
    EXPECT_EQ(bob_again->leer()->sala, "Zone3_9");
}

TEST_F(SeatFiles, AnOldSingleFileInstallIsReadAsBefore) {
    {
        std::ofstream out(dir_ / "seat.json");
        out << R"({"room":"Zone2_7","token":"t","zone":2,"position":[1,2,3],"health":55,"score":300,"grenades":4})";
    }
    auto game = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(game);
    auto a = game->leer();
    ASSERT_TRUE(a) << "a seat naming no player is any player's";
    EXPECT_EQ(a->sala, "Zone2_7");
    EXPECT_EQ(a->puntos, 300);
    EXPECT_EQ(a->posicion.z, 3.0f);
}

TEST_F(SeatFiles, ACrashedGamesFileIsFreeAtOnce) {
    auto running = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(running);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mine = ArchivoAsiento::tomar(dir_, "Ana001");
        const bool ok = mine && mine->guardar(seat("Ana001", "Zone4_4"));
        const char c = ok ? 'y' : 'n';
        (void)::write(ready[1], &c, 1);
        ::pause();  // holds the file until killed
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(c, 'y');
    // While the other game runs its file is not to be had.
    auto while_running = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(while_running);
    EXPECT_FALSE(while_running->leer());
    while_running.reset();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    auto after = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(after);
    ASSERT_TRUE(after->leer());
    EXPECT_EQ(after->leer()->sala, "Zone4_4");
}

TEST_F(SeatFiles, ThePlayersOfTheFilesHeldAreInUseAndLeaveWithTheirGames) {
    auto in_use = [&] {
        const std::vector<std::string> v = ArchivoAsiento::en_uso(dir_);
        return std::multiset<std::string>(v.begin(), v.end());
    };
    EXPECT_TRUE(in_use().empty());
    auto ana = ArchivoAsiento::tomar(dir_, "Ana001");
    auto ana2 = ArchivoAsiento::tomar(dir_, "Ana 2001");
    ASSERT_TRUE(ana && ana2);
    EXPECT_EQ(in_use(), (std::multiset<std::string>{"Ana001", "Ana 2001"}));
    ana.reset();
    EXPECT_EQ(in_use(), std::multiset<std::string>{"Ana 2001"}) << "a stopped game's name is free";
    // The next game of that player takes the freed file with his own name, shorter than the last.
    auto again = ArchivoAsiento::tomar(dir_, "Bo001");
    ASSERT_TRUE(again);
    EXPECT_EQ(in_use(), (std::multiset<std::string>{"Bo001", "Ana 2001"}));
}

TEST_F(SeatFiles, ADamagedOrForeignSeatFileIsNoSeatAndStopsNothing) {
    const std::string good = R"({"room":"Zone1_7","token":"t","player":"Ana001","zone":1,"position":[1,2,3],"health":40,"score":5,"grenades":1})";
    ASSERT_TRUE(ArchivoAsiento::tomar(dir_, "x"));  // seat.json exists as a path to write
    const std::string bad[] = {
        R"({"room":5,"token":"t","zone":1,"health":40})",
        R"({"room":"Zone1_7","token":"t","zone":"1","health":40})",
        R"({"room":"Zone1_7","token":"t","zone":1,"health":"full"})",
        R"({"room":"Zone1_7","token":["t"],"zone":1,"health":40,"position":"here"})",
        R"({"room":"Zone1_7","token":"t","zone":9,"health":40})",
        R"([1,2,3])",
        std::string("\0\xff\xfe{{{", 6),
        good.substr(0, good.size() / 2),
        good + std::string(8192, ' '),
    };
    for (const std::string& bytes : bad) {
        SCOPED_TRACE(bytes.substr(0, 60));
        { std::ofstream(ArchivoAsiento::ruta_de(dir_, 0), std::ios::binary | std::ios::trunc) << bytes; }
        auto file = ArchivoAsiento::tomar(dir_, "Ana001");
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->leer());
    }
    { std::ofstream(ArchivoAsiento::ruta_de(dir_, 0), std::ios::trunc) << good; }
    auto file = ArchivoAsiento::tomar(dir_, "Ana001");
    ASSERT_TRUE(file && file->leer()) << "the same seat, whole, is read";
    EXPECT_EQ(file->leer()->posicion.z, 3.0f);
    ASSERT_TRUE(file->guardar(seat("Ana001", "Zone1_8")));
    EXPECT_EQ(file->leer()->sala, "Zone1_8");
    EXPECT_EQ(fs::status(ArchivoAsiento::ruta_de(dir_, 0)).permissions() & fs::perms::others_read, fs::perms::none);
}

TEST_F(SeatFiles, EveryFileHeldLeavesNoneToTake) {
    std::vector<std::unique_ptr<ArchivoAsiento>> games;
    for (int k = 0; k < ArchivoAsientoTunables::files; ++k) {
        games.push_back(ArchivoAsiento::tomar(dir_, "Ana001"));
        ASSERT_TRUE(games.back()) << k;
    }
    EXPECT_FALSE(ArchivoAsiento::tomar(dir_, "Ana001"));
    games.pop_back();
    EXPECT_TRUE(ArchivoAsiento::tomar(dir_, "Ana001"));
}

}  // namespace
