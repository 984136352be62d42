#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frame/records/level_records.h"
#include "frame/records/record_stream.h"
#include "frame/records/score_files.h"
#include "frame/records/zone_records.h"
#include "records_fixture.h"

using namespace aranea::frame;
using records_test::DataDirTest;
namespace fs = std::filesystem;

namespace {

TEST(ScoreFileNames, FollowTheNamingRules) {
    struct Case { int zone; const char* name; };
    // The zone number goes into the name as it is, with no range check at this level: 12 gives
    // /campo12.dat although cargarpuntos accepts only zones 1 to 5.
    for (auto c : {Case{1, "/campo1.dat"}, {2, "/campo2.dat"}, {5, "/campo5.dat"}, {12, "/campo12.dat"}})
        EXPECT_EQ(ScoreFiles::zone_file(c.zone), c.name);
    struct Level { LevelFamily family; int level; const char* name; };
    // Levels 1, 2 and 3 have their own file in each family, and the other numbers tried fall back
    // to level 1: 0, 4 and -3 give /nivel1.dat, 7 in the second family gives /e2nivel1.dat.
    for (auto c : {Level{LevelFamily::zone1, 1, "/nivel1.dat"}, {LevelFamily::zone1, 2, "/nivel2.dat"},
                   {LevelFamily::zone1, 3, "/nivel3.dat"}, {LevelFamily::zone1, 0, "/nivel1.dat"},
                   {LevelFamily::zone1, 4, "/nivel1.dat"}, {LevelFamily::zone1, -3, "/nivel1.dat"},
                   {LevelFamily::zone2, 1, "/e2nivel1.dat"}, {LevelFamily::zone2, 2, "/e2nivel2.dat"},
                   {LevelFamily::zone2, 3, "/e2nivel3.dat"}, {LevelFamily::zone2, 7, "/e2nivel1.dat"}})
        EXPECT_EQ(ScoreFiles::level_file(c.family, c.level), c.name) << c.level;
}

using ScoreFilesTest = DataDirTest;

TEST_F(ScoreFilesTest, MissingFileReadsAsZerosAndIsNotCreated) {
    ScoreFiles files(dir.string());
    EXPECT_EQ(files.load(path("/campo1.dat")), (DatosAGuardar{0, 0}));
    // A load must not leave an empty record behind, and a file that was never written is a normal
    // state, so it raises no warning either.
    EXPECT_TRUE(snapshot().empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ScoreFilesTest, SavedRecordReadsBackAndIsTheStream) {
    ScoreFiles files(dir.string() + "/");  // a trailing slash is not doubled
    EXPECT_EQ(files.path("/campo2.dat"), path("/campo2.dat"));
    // load and save take a full path, so the short name goes through path() first.
    ASSERT_TRUE(files.save(path("/campo2.dat"), {2500, 4}));
    // The whole file is compared, so padding or a header around the encoded record would fail
    // here.
    EXPECT_EQ(read("/campo2.dat"), encode_record(2500, 4));
    EXPECT_EQ(files.load(path("/campo2.dat")), (DatosAGuardar{2500, 4}));
    EXPECT_EQ(snapshot().size(), 1u) << "no temporary file left behind";
}

TEST_F(ScoreFilesTest, FilesOfOtherWritersReadRight) {
    // Hand-built: library id 5 named "Other", root 3, members in the other order.
    const std::string s = std::string("\x00\x03\x00\x00\x00\xFF\xFF\xFF\xFF\x01\x00\x00\x00\x00\x00\x00\x00", 17) +
                          std::string("\x0C\x05\x00\x00\x00\x05", 6) + "Other" +
                          std::string("\x05\x03\x00\x00\x00\x0D", 6) + "DatosAGuardar" +
                          std::string("\x02\x00\x00\x00\x0F", 5) + "cantidadtrofeos" + "\x10" +
                          "puntuacionMaxima" + std::string("\x00\x00\x08\x08\x05\x00\x00\x00", 8) +
                          std::string("\x07\x00\x00\x00\x10\x27\x00\x00\x0B", 9);
    // The pieces above give their lengths explicitly because they contain zero bytes, where a
    // plain C string would end early.
    write("/campo4.dat", s);
    ZoneRecords zones(dir.string());
    // Members have to be matched by name: a reader going by position would swap the score and the
    // trophies of this file.
    EXPECT_EQ(zones.cargarpuntos(4), 10000);
    EXPECT_EQ(zones.cantidadtrofeos, 7);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ScoreFilesTest, DamagedFilesReadAsZerosAreReportedOnceAndKeptAside) {
    const std::string good = encode_record(1500, 3);
    struct Case { const char* name; std::string bytes; };
    // Each entry fails in a different way. The last one swaps 13 bytes for 13 others, so the total
    // length stays right and only the content can give it away.
    const std::vector<Case> cases = {
        {"/campo1.dat", good.substr(0, good.size() - 1)},   // cut before the end byte
        {"/campo2.dat", good.substr(0, 40)},                 // cut inside the library name
        {"/campo3.dat", ""},                                 // empty file
        {"/campo4.dat", std::string("\x7F" "ELF\x02\x01\x01\x00garbage", 15)},
        {"/nivel1.dat", "{\"puntuacionMaxima\": 9999}"},
        {"/nivel2.dat", encode_record(1500, 3).replace(90, 13, "OtraClaseXYZW")},
    };
    for (auto& c : cases) write(c.name, c.bytes);
    // A directory with something in it stands where the file should be, so opening the path as a
    // record cannot work.
    fs::create_directories(path("/campo5.dat/inner"));

    ZoneRecords zones(dir.string());
    LevelRecords levels(dir.string());
    // Three rounds show that a problem is reported once and not at each read. The damaged files
    // are gone from their path after the first round, but the directory stays and is met again
    // each time.
    for (int round = 0; round < 3; ++round) {
        for (int z = 1; z <= 5; ++z) {
            // Both fields start at 77, so the zeros below must come from the load and not from an
            // earlier state.
            zones.puntuacionMaxima = zones.cantidadtrofeos = 77;
            EXPECT_EQ(zones.cargarpuntos(z), 0) << z;
            EXPECT_EQ(zones.cantidadtrofeos, 0) << z;
        }
        EXPECT_EQ(levels.recordNiveles(1, 1), 0);
        EXPECT_EQ(levels.recordNiveles(1, 2), 0);
    }
    // Each damaged file is moved aside whole, so no later result can replace what it holds.
    for (auto& c : cases) {
        EXPECT_FALSE(fs::exists(path(c.name))) << c.name;
        // The copy set aside must hold the original bytes, including the empty file, which is
        // moved like the others.
        EXPECT_EQ(read(std::string(c.name) + ".damaged"), c.bytes) << c.name;
        EXPECT_EQ(warnings_about(path(c.name)), 1) << c.name;
    }
    EXPECT_EQ(warnings_about(path("/campo5.dat")), 1) << "a directory in the file's place";
    // The directory is reported but neither moved nor emptied.
    EXPECT_TRUE(fs::is_directory(path("/campo5.dat/inner")));
    // Six damaged files and one directory make seven warnings; an eighth would mean a repeat or a
    // false report.
    EXPECT_EQ(warnings.size(), cases.size() + 1);
}

TEST_F(ScoreFilesTest, AResultAfterADamagedFileWritesAFreshOneAndKeepsTheOldAside) {
    write("/campo1.dat", "garbage");
    // The name for the copy is already taken, which forces the choice of a second one.
    write("/campo1.dat.damaged", "an older damaged copy");
    ZoneRecords zones(dir.string());
    zones.num_scena = 1;
    // The unreadable file counts as a best of 0, so 300 is a new best and the call returns true.
    EXPECT_TRUE(zones.resultadojuego(300, 1, "Ana"));
    EXPECT_EQ(read("/campo1.dat"), encode_record(300, 1));
    EXPECT_EQ(read("/campo1.dat.damaged"), "an older damaged copy");
    // An earlier copy is never overwritten: the new one takes the next free name, here with a 1 at
    // the end.
    EXPECT_EQ(read("/campo1.dat.damaged1"), "garbage");
}

TEST_F(ScoreFilesTest, AStrayByteAfterTheRecordKeepsTheBestAndTheUnlock) {
    // The zero byte is built with a count because the literal "\0" would turn into an empty
    // string.
    for (const std::string& tail : {std::string(1, '\0'), std::string("\n")}) {
        write("/campo2.dat", encode_record(1500, 3) + tail);
        ZoneRecords zones(dir.string());
        EXPECT_EQ(zones.cargarpuntos(2), 1500);
        zones.num_scena = 2;
        // Had the extra byte made the file count as damaged, the best would read as 0, and 200
        // would replace 1500 and be reported as a new best.
        EXPECT_FALSE(zones.resultadojuego(200, 0, "Ana")) << "a lower result is no new best";
        EXPECT_EQ(zones.cargarpuntos(2), 1500);
        EXPECT_EQ(zones.cantidadtrofeos, 3);
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ScoreFilesTest, LeftoverTemporaryFromACrashedWriteDoesNotMatter) {
    ScoreFiles files(dir.string());
    ASSERT_TRUE(files.save(path("/nivel3.dat"), {900, 0}));
    const std::string half = encode_record(5000, 0).substr(0, 30);
    // This is the state after a stop in the middle of a save: a complete old record beside the
    // first 30 bytes of a newer one.
    write("/nivel3.dat.tmp", half);
    // A load looks only at the real name, so the half record of 5000 is never taken up.
    EXPECT_EQ(files.load(path("/nivel3.dat")).puntuacionMaxima, 900);
    ASSERT_TRUE(files.save(path("/nivel3.dat"), {1200, 0}));
    EXPECT_EQ(read("/nivel3.dat"), encode_record(1200, 0));
    // The next save reuses the temporary name and leaves nothing under it, so the leftover needs
    // no separate cleaning here.
    EXPECT_FALSE(fs::exists(path("/nivel3.dat.tmp")));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ScoreFilesTest, AFailedWriteKeepsTheOldRecord) {
    ScoreFiles files(dir.string());
    ASSERT_TRUE(files.save(path("/campo5.dat"), {800, 2}));
    // The temporary cannot be created: its name is taken by a directory.
    fs::create_directories(path("/campo5.dat.tmp"));
    auto s = files.save(path("/campo5.dat"), {9000, 9});
    EXPECT_FALSE(s);
    // The new bytes go to the temporary first, so a failure there cannot touch the stored 800 and
    // 2.
    EXPECT_EQ(read("/campo5.dat"), encode_record(800, 2));
    EXPECT_EQ(warnings_about("campo5.dat"), 1);

    // The result is not lost: it reads back from memory while the file cannot take it, and
    // the first chance after the obstacle is gone writes it.
    EXPECT_GE(ScoreFiles::unsaved(), 1u);
    // A new object sees the waiting result, so it is not held inside the ScoreFiles object that
    // failed to write it.
    ZoneRecords zones(dir.string());
    EXPECT_EQ(zones.cargarpuntos(5), 9000);
    EXPECT_EQ(zones.cantidadtrofeos, 9);
    EXPECT_EQ(read("/campo5.dat"), encode_record(800, 2));
    // Once the obstacle is gone, a plain read is enough to write the waiting record: cargarpuntos
    // can therefore change the disk.
    fs::remove_all(path("/campo5.dat.tmp"));
    EXPECT_EQ(zones.cargarpuntos(5), 9000);
    EXPECT_EQ(read("/campo5.dat"), encode_record(9000, 9));
}

TEST_F(ScoreFilesTest, AnUnwritableResultIsWrittenAtTheNextSaveOfAnyFile) {
    fs::create_directories(path("/nivel2.dat.tmp"));
    LevelRecords levels(dir.string());
    levels.num_scena = 1;
    levels.num_nivel = 2;
    // The count is static and other tests may have left results waiting, so only the difference
    // from this value is meaningful.
    const size_t before = ScoreFiles::unsaved();
    levels.resultadolocal(4321);
    EXPECT_EQ(ScoreFiles::unsaved(), before + 1) << "the end screen reads this to say so";
    EXPECT_EQ(levels.recordNiveles(1, 2), 4321);
    fs::remove_all(path("/nivel2.dat.tmp"));
    // Saving an unrelated file also writes what was waiting, so nivel2.dat appears without another
    // call on levels.
    ASSERT_TRUE(ScoreFiles(dir.string()).save(path("/campo3.dat"), {1, 0}));
    EXPECT_EQ(read("/nivel2.dat"), encode_record(4321, 0));
    EXPECT_EQ(ScoreFiles::unsaved(), before);
}

TEST_F(ScoreFilesTest, WritingIntoAMissingDirectoryFailsAndCreatesNothing) {
    ScoreFiles files(dir.string() + "/absent");
    // save does not create the directory; a wrong path shows up as a failure.
    EXPECT_FALSE(files.save(files.path("/campo1.dat"), {1, 1}));
    EXPECT_FALSE(fs::exists(path("/absent")));
}

// --- zone files -----------------------------------------------------------------------------

using ZoneRecordsTest = DataDirTest;

TEST_F(ZoneRecordsTest, CargarpuntosOutsideTheZonesTouchesNoFile) {
    ZoneRecords zones(dir.string());
    ASSERT_TRUE(ScoreFiles(dir.string()).save(path("/campo1.dat"), {4000, 2}));
    EXPECT_EQ(zones.cargarpuntos(1), 4000);
    // 0 and 6 lie just outside the valid zones 1 to 5. The call returns 0 but leaves path and
    // fields as they were, so after it the return value and puntuacionMaxima disagree.
    for (int z : {0, 6, -1, 100}) {
        EXPECT_EQ(zones.cargarpuntos(z), 0) << z;
        EXPECT_EQ(zones.rutaArchivo, path("/campo1.dat")) << "path kept for zone " << z;
        EXPECT_EQ(zones.puntuacionMaxima, 4000) << "fields kept for zone " << z;
    }
    EXPECT_EQ(snapshot().size(), 1u);
}

TEST_F(ZoneRecordsTest, MatchResultsUpdateTheZoneFile) {
    struct Case {
        const char* what;
        bool file;  // a file exists before the result
        DatosAGuardar stored;
        int score, trophies;
        const char* nickname;
        DatosAGuardar after;
        // Expected return value of resultadojuego: true asks for the new best to be uploaded.
        bool upload;
    };
    // The score is replaced only when it is strictly higher, while trophies are added whatever the
    // score: 1000 and 2 followed by 1200 and 1 gives 1200 and 3, and 5000 and 4 followed by 250
    // and 1 gives 5000 and 5. The upload needs a new best and a nickname other than exactly
    // Player.
    const Case cases[] = {
        {"first result, new best", false, {}, 350, 0, "Ana", {350, 0}, true},
        {"first result of zero is no best", false, {}, 0, 0, "Ana", {0, 0}, false},
        {"new best with a win", true, {1000, 2}, 1200, 1, "Ana", {1200, 3}, true},
        {"tie is no best", true, {1000, 2}, 1000, 0, "Ana", {1000, 2}, false},
        {"tie with a win adds the trophy", true, {1000, 2}, 1000, 1, "Ana", {1000, 3}, false},
        {"lower score, win still counts", true, {5000, 4}, 250, 1, "Ana", {5000, 5}, false},
        {"lower score, lost", true, {5000, 4}, 250, 0, "Ana", {5000, 4}, false},
        {"new best as Player is stored, not uploaded", true, {100, 0}, 900, 1, "Player", {900, 1}, false},
        {"only the exact text Player declines", true, {100, 0}, 900, 0, "player", {900, 0}, true},
        {"empty nickname still uploads", true, {100, 0}, 900, 0, "", {900, 0}, true},
        {"trophy count does not wrap", true, {10, INT32_MAX}, 5, 1, "Ana", {10, INT32_MAX}, false},
    };
    for (const auto& c : cases) {
        // The cases share one file name, so the previous result has to go before the next case
        // starts.
        fs::remove(path("/campo3.dat"));
        if (c.file) {
            ASSERT_TRUE(ScoreFiles(dir.string()).save(path("/campo3.dat"), c.stored));
        }
        ZoneRecords zones(dir.string());
        zones.num_scena = 3;
        EXPECT_EQ(zones.resultadojuego(c.score, c.trophies, c.nickname), c.upload) << c.what;
        EXPECT_EQ(zones.rutaArchivo, path("/campo3.dat")) << c.what;
        EXPECT_EQ(zones.puntuacionMaxima, c.after.puntuacionMaxima) << c.what;
        EXPECT_EQ(zones.cantidadtrofeos, c.after.cantidadtrofeos) << c.what;
        // The file is compared as well as the fields. A first result of 0 is no best, yet it still
        // creates a zero record.
        EXPECT_EQ(read("/campo3.dat"), encode_record(c.after.puntuacionMaxima, c.after.cantidadtrofeos)) << c.what;
        EXPECT_EQ(snapshot().size(), 1u) << c.what << ": only the zone's own file";
    }
}

TEST_F(ZoneRecordsTest, PonerceroCreatesAZeroRecordAndActualizarRankingLoads) {
    ZoneRecords zones(dir.string());
    zones.ponercero(2);
    EXPECT_EQ(read("/campo2.dat"), encode_record(0, 0));
    ASSERT_TRUE(ScoreFiles(dir.string()).save(path("/campo4.dat"), {6100, 8}));
    // Another zone is handled in between, so the path and values checked next must come from
    // actualizarRanking itself.
    zones.ponercero(3);
    zones.actualizarRanking(4);
    EXPECT_EQ(zones.rutaArchivo, path("/campo4.dat"));
    EXPECT_EQ(zones.puntuacionMaxima, 6100);
    EXPECT_EQ(zones.cantidadtrofeos, 8);
    // Here a record already exists, and ponercero replaces both its score and its trophies with
    // zeros.
    zones.ponercero(4);
    EXPECT_EQ(read("/campo4.dat"), encode_record(0, 0));
    EXPECT_EQ(zones.cargarpuntos(4), 0);
}

// --- level files ----------------------------------------------------------------------------

using LevelRecordsTest = DataDirTest;

TEST_F(LevelRecordsTest, FirstResultAtZone2MediumCreatesItsFile) {
    LevelRecords levels(dir.string());
    levels.num_scena = 2;
    levels.num_nivel = 2;
    levels.resultadolocal(730);
    // Comparing the complete directory shows that no second file appeared. Snapshot keys carry no
    // leading slash, unlike the names given to read and path.
    EXPECT_EQ(snapshot(), (std::map<std::string, std::string>{{"e2nivel2.dat", encode_record(730, 0)}}));
    EXPECT_EQ(levels.record(), 730);
}

TEST_F(LevelRecordsTest, AResultNotAboveTheBestLeavesTheFileUntouched) {
    // Written by another library, with a trophy count: a rewrite would show.
    const std::string foreign = encode_record(800, 5, "Other");
    write("/nivel2.dat", foreign);
    LevelRecords levels(dir.string());
    levels.num_scena = 1;
    levels.num_nivel = 2;
    // A tie at 800 and a lower 799 must both skip the write, since only a strictly higher score
    // counts.
    levels.resultadolocal(800);
    levels.resultadolocal(799);
    EXPECT_EQ(read("/nivel2.dat"), foreign);
    EXPECT_EQ(levels.puntuacionMaxima, 800);
    // 801 is the first score above 800, so now the file is rewritten: the trophy count of 5 and
    // the library name Other both disappear.
    levels.resultadolocal(801);
    EXPECT_EQ(read("/nivel2.dat"), encode_record(801, 0)) << "a new best is stored with no trophies";
}

// Each of the six files holds its own mark: 10 * family + level.
class LevelChoiceTest : public DataDirTest {
protected:
    // The base SetUp has to run first because mark_files works in its directory.
    void SetUp() override {
        DataDirTest::SetUp();
        mark_files();
    }
    void mark_files() {
        // Clearing the directory first lets a test call this again and get exactly the six marked
        // files back.
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        ScoreFiles f(dir.string());
        for (int l = 1; l <= 3; ++l) {
            ASSERT_TRUE(f.save(path(ScoreFiles::level_file(LevelFamily::zone1, l)), {10 + l, 0}));
            ASSERT_TRUE(f.save(path(ScoreFiles::level_file(LevelFamily::zone2, l)), {20 + l, 0}));
        }
    }
};

TEST_F(LevelChoiceTest, ReadsPickTheFileOfZoneAndLevel) {
    struct Case { int zone, level; int mark; const char* file; };
    // For reads, zone 1 picks the first family and any other zone here picks the second, while a
    // level outside 1 to 3 becomes level 1. Zone -5 with level 9 therefore reads /e2nivel1.dat and
    // gives 21.
    const Case cases[] = {
        {1, 1, 11, "/nivel1.dat"},   {1, 2, 12, "/nivel2.dat"},   {1, 3, 13, "/nivel3.dat"},
        {2, 1, 21, "/e2nivel1.dat"}, {2, 2, 22, "/e2nivel2.dat"}, {2, 3, 23, "/e2nivel3.dat"},
        {1, 0, 11, "/nivel1.dat"},   {1, 4, 11, "/nivel1.dat"},   {1, -1, 11, "/nivel1.dat"},
        {2, 7, 21, "/e2nivel1.dat"}, {0, 2, 22, "/e2nivel2.dat"}, {3, 3, 23, "/e2nivel3.dat"},
        {-5, 9, 21, "/e2nivel1.dat"},
    };
    LevelRecords levels(dir.string());
    for (auto c : cases) {
        EXPECT_EQ(levels.recordNiveles(c.zone, c.level), c.mark) << c.zone << "/" << c.level;
        EXPECT_EQ(levels.rutaArchivo, path(c.file)) << c.zone << "/" << c.level;
        // record() takes no arguments and goes by these two fields, but must land on the same file
        // as recordNiveles.
        levels.num_scena = c.zone;
        levels.num_nivel = c.level;
        EXPECT_EQ(levels.record(), c.mark) << "record " << c.zone << "/" << c.level;
        EXPECT_EQ(levels.rutaArchivo, path(c.file));
    }
    // The fields point to zone 2, level 1, so a call that followed them would return 21 and not
    // 13.
    levels.num_scena = 2;
    levels.num_nivel = 1;
    EXPECT_EQ(levels.puntuacioncampo1(), 13) << "always zone 1, expert";
    EXPECT_EQ(levels.rutaArchivo, path("/nivel3.dat"));
}

TEST_F(LevelChoiceTest, WritesPickTheFileOrNothing) {
    struct Case { const char* what; int zone, level; const char* file; };  // file null: nothing written
    // Writes are stricter than reads about the zone: 0 and 3 read from the second family but write
    // nothing. The level still falls back to 1, so level 7 in zone 1 resets nivel1.dat.
    const Case cases[] = {
        {"zone 1 expert", 1, 3, "nivel3.dat"},     {"zone 2 easy", 2, 1, "e2nivel1.dat"},
        {"level 7 resets level 1", 1, 7, "nivel1.dat"}, {"level 0 in zone 2", 2, 0, "e2nivel1.dat"},
        {"zone 0", 0, 2, nullptr},                 {"zone 3", 3, 2, nullptr},
        {"negative zone", -1, 1, nullptr},
    };
    for (auto c : cases) {
        mark_files();
        auto before = snapshot();
        LevelRecords levels(dir.string());
        levels.ponercero(c.zone, c.level);
        auto after = snapshot();
        // The expected state is the old one with a single entry changed, so a write to any wrong
        // file makes the maps differ.
        if (c.file) before[c.file] = encode_record(0, 0);
        EXPECT_EQ(after, before) << "ponercero " << c.what;

        // ponercero has just zeroed a file, so the marks are restored before the second half.
        mark_files();
        before = snapshot();
        levels.num_scena = c.zone;
        levels.num_nivel = c.level;
        // The marks go up to 23, so 500 is a new best wherever a write is allowed, and an
        // unchanged directory can only mean the zone was refused.
        levels.resultadolocal(500);
        after = snapshot();
        if (c.file) before[c.file] = encode_record(500, 0);
        EXPECT_EQ(after, before) << "resultadolocal " << c.what;
    }
}

}  // namespace

// A huge file (sparse, so it costs no disk) is read one record's worth only: the record it
// starts with stays the best, the file goes aside, a clean record takes its place.
TEST_F(ScoreFilesTest, AFileLargerThanARecordIsReadThatFarAndSetAside) {
    struct Case { const char* name; std::string head; uintmax_t size; int best; };
    const std::vector<Case> cases = {
        {"/campo1.dat", encode_record(1500, 3), uintmax_t(1) << 30, 1500},   // 1 GB
        {"/campo2.dat", encode_record(700, 2), kMaxRecordFileBytes + 1, 700},
        {"/campo3.dat", "garbage", uintmax_t(1) << 30, 0},
    };
    for (const Case& c : cases) {
        write(c.name, c.head);
        fs::resize_file(path(c.name), c.size);
    }
    write("/campo4.dat", encode_record(400, 1) + std::string(kMaxRecordFileBytes - encode_record(400, 1).size(), '\0'));
    ZoneRecords zones(dir.string());
    for (const Case& c : cases) {
        const int zone = c.name[6] - '0';
        EXPECT_EQ(zones.cargarpuntos(zone), c.best) << c.name;
        EXPECT_EQ(fs::file_size(path(std::string(c.name) + ".damaged")), c.size) << c.name;
        EXPECT_EQ(warnings_about(path(c.name)), 1) << c.name;
        if (c.best) EXPECT_EQ(read(c.name), encode_record(c.best, c.name[6] == '1' ? 3 : 2)) << c.name;
        else EXPECT_FALSE(fs::exists(path(c.name))) << c.name;
        EXPECT_EQ(zones.cargarpuntos(zone), c.best) << c.name << " read again";
    }
    EXPECT_EQ(zones.cargarpuntos(4), 400) << "a file of exactly the limit is no damage";
    EXPECT_EQ(warnings_about(path("/campo4.dat")), 0);
}
