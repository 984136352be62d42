/*
 * Checks the readers that turn semicolon-separated table text into fixed-size position arrays with
 * counts: leertablas() for the objects of a zone, posiciones() for one spider, and
 * parse_table_number() for their number format. The fixture writes each table to disk, reads it
 * back and collects the warnings logged on the way, so a test can tell a row that is passed over
 * silently from one that is reported. Rows of other zones or unknown kinds are silent, while
 * short, unreadable or surplus rows cost a warning and take no slot. The last part repeats the
 * reading under a locale with a decimal comma and then on the shipped tables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "match/tables/level_table.h"
#include "match/tables/table_number.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

using namespace aranea::match;
namespace fs = std::filesystem;

namespace {

// Tables are written to disk and read back as the game reads its assets.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's directory.
        dir = fs::temp_directory_path() / ("aranea-tables-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The sink captures this fixture, so TearDown() has to put the old one back before the
        // fixture is gone. Messages below or above warning level are dropped.
        old_sink = aranea::core::set_log_sink([this](aranea::core::LogLevel l, std::string_view, std::string_view m) {
            if (l == aranea::core::LogLevel::warning) warnings.emplace_back(m);
        });
    }
    void TearDown() override {
        aranea::core::set_log_sink(old_sink);
        fs::remove_all(dir);
    }
    std::string on_disk(const std::string& text) {
        const fs::path p = dir / ("table" + std::to_string(files++) + ".csv");
        // Binary mode keeps the bytes as given, including \r\n. The stream is a temporary that
        // closes at the end of the statement, so the text is on disk before it is read.
        std::ofstream(p, std::ios::binary) << text;
        return aranea::core::read_file(p.string()).value();
    }
    fs::path dir;
    int files = 0;
    std::vector<std::string> warnings;
    aranea::core::LogSink old_sink;
};

// Columns are zone, kind and numbers, with one extra column before the numbers in spider rows.
// Zones, letter case and an unknown kind are mixed on purpose, and some floor rows carry a surplus
// field that must be ignored.
const char* kTable =
    "1;piso;-4.5;0;x\n"
    "1;piso;0;3.2;x\n"
    "1;piso;3.2;6.4\n"
    "1;botiquin;10;0.5;-3\n"
    "1;esquele;1;2;3\n"
    "2;cofre;99;99;99\n"
    "1;cofre;-12.25;1;7e1\n"
    "1;mapa;4;5;6\n"
    "1;cofre;1,234.5;0;+2\n"
    "1;otra;1;2;3\n"
    "1;Spider3;a;1;2;3\n"
    "1;spider3;a;9;9;9\n"
    "1;Spider4;a;8;8;8\n"
    "2;Spider3;a;7;7;7\n"
    "1;Spider3;b; 4 ; 5 ; 6 \n"
    "\n";

TEST_F(TableTest, ReadsTheRowsOfItsZoneInOrder) {
    const LevelTable t = leertablas(on_disk(kTable), "1", "zones.csv");
    EXPECT_EQ(t.num_pisos, 3);
    EXPECT_EQ(t.lev_pisos[0], glm::vec2(-4.5f, 0.0f));
    EXPECT_EQ(t.lev_pisos[1], glm::vec2(0.0f, 3.2f));
    EXPECT_EQ(t.lev_pisos[2], glm::vec2(3.2f, 6.4f));
    // Only three of the five floor slots are filled, so the count, not the array size, tells which
    // entries are real.
    EXPECT_EQ(t.lev_pisos[3], glm::vec2(0.0f)) << "unfilled floors stay (0, 0)";
    EXPECT_EQ(t.lev_pisos[4], glm::vec2(0.0f));
    EXPECT_EQ(t.num_botiquin, 1);
    EXPECT_EQ(t.pos_botiquin[0], glm::vec3(10.0f, 0.5f, -3.0f));
    EXPECT_EQ(t.pos_botiquin[1], glm::vec3(0.0f));
    EXPECT_EQ(t.num_esqueleto, 1);
    EXPECT_EQ(t.pos_esqueleto[0], glm::vec3(1, 2, 3));
    EXPECT_EQ(t.num_cofre, 2) << "zone 2 rows are not ours";
    // The number forms of the table show here: 7e1 becomes 70, and below it 1,234.5 becomes 1234.5
    // and +2 becomes 2.
    EXPECT_EQ(t.pos_cofre[0], glm::vec3(-12.25f, 1.0f, 70.0f));
    EXPECT_EQ(t.pos_cofre[1], glm::vec3(1234.5f, 0.0f, 2.0f));
    EXPECT_EQ(t.num_mapa, 1);
    EXPECT_EQ(t.pos_mapa[0], glm::vec3(4, 5, 6));
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    const LevelTable t2 = leertablas(on_disk(kTable), "2");
    EXPECT_EQ(t2.num_cofre, 1);
    EXPECT_EQ(t2.pos_cofre[0], glm::vec3(99));
    EXPECT_EQ(t2.num_pisos + t2.num_botiquin + t2.num_esqueleto + t2.num_mapa, 0);
}

TEST_F(TableTest, ASpiderReadsOnlyItsOwnRows) {
    const std::string text = on_disk(kTable);
    const SpiderPositions s = posiciones(text, "1", "Spider3");
    EXPECT_EQ(s.num_arana, 2);
    EXPECT_EQ(s.pos_arana[0], glm::vec3(1, 2, 3));
    EXPECT_EQ(s.pos_arana[1], glm::vec3(4, 5, 6)) << "blanks around numbers are allowed";
    EXPECT_EQ(s.pos_arana[2], glm::vec3(0));
    EXPECT_EQ(posiciones(text, "1", "spider3").pos_arana[0], glm::vec3(9)) << "its own lower-case row";
    EXPECT_EQ(posiciones(text, "1", "spider3").num_arana, 1);
    EXPECT_EQ(posiciones(text, "2", "Spider3").pos_arana[0], glm::vec3(7));
    EXPECT_EQ(posiciones(text, "1", "Spider1").num_arana, 0);
    // Spider is the beginning of several names in the table, so a prefix comparison would find
    // rows here.
    EXPECT_EQ(posiciones(text, "1", "Spider").num_arana, 0) << "names are compared whole";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(TableTest, ByteOrderMarkCrlfEmptyLinesAndForeignLinesChangeNothing) {
    std::string crlf;
    for (char c : std::string(kTable)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // None of these adds a usable row: the extra lines have a foreign key, or the right key and no
    // kind. The byte order mark must be dropped, or the first key would no longer equal 1 and the
    // first floor would be lost.
    const std::string variants[] = {
        crlf,
        std::string(kTable) + "\n\n;;;\n",
        std::string(kTable).substr(0, std::string(kTable).size() - 1),  // no final line feed
        "# comment line\n" + std::string(kTable) + "   \n1\n",
        "\xEF\xBB\xBF" + std::string(kTable),
        "\xEF\xBB\xBF" + crlf,
    };
    const LevelTable ref = leertablas(on_disk(kTable), "1");
    const SpiderPositions ref_s = posiciones(on_disk(kTable), "1", "Spider3");
    for (const auto& v : variants) {
        const std::string text = on_disk(v);
        const LevelTable t = leertablas(text, "1");
        EXPECT_EQ(t.lev_pisos, ref.lev_pisos);
        EXPECT_EQ(t.pos_botiquin, ref.pos_botiquin);
        EXPECT_EQ(t.pos_esqueleto, ref.pos_esqueleto);
        EXPECT_EQ(t.pos_cofre, ref.pos_cofre);
        EXPECT_EQ(t.pos_mapa, ref.pos_mapa);
        EXPECT_EQ(t.num_cofre, ref.num_cofre);
        EXPECT_EQ(posiciones(text, "1", "Spider3").pos_arana, ref_s.pos_arana);
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(TableTest, TheKeyIsComparedAsWholeText) {
    const std::string text = on_disk(
        "01;mapa;1;1;1\n"
        "1 ;mapa;2;2;2\n"
        " 1;mapa;3;3;3\n"
        "11;mapa;4;4;4\n"
        "1;mapa;5;5;5\n"
        "1.0;mapa;6;6;6\n");
    // Only the fifth row matches. Comparing keys as numbers would also take 01 and 1.0, and
    // trimming them would take the two rows with blanks.
    const LevelTable t = leertablas(text, "1");
    EXPECT_EQ(t.num_mapa, 1);
    EXPECT_EQ(t.pos_mapa[0], glm::vec3(5));
    EXPECT_EQ(leertablas(text, "11").pos_mapa[0], glm::vec3(4));
    EXPECT_EQ(leertablas(text, "01").num_mapa, 1) << "the key given is matched exactly too";
    EXPECT_EQ(leertablas(text, "3").num_mapa, 0);
}

TEST_F(TableTest, KindsAreComparedExactly) {
    // A capital, a trailing blank and a longer word each make another kind. Blanks are allowed
    // around numbers but not around kinds, and an unknown kind gives no warning.
    const LevelTable t = leertablas(on_disk("1;Piso;1;2\n1;piso ;1;2\n1;pisos;1;2\n1;cofre;1;2;3\n"), "1");
    EXPECT_EQ(t.num_pisos, 0);
    EXPECT_EQ(t.num_cofre, 1);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(TableTest, RowsBeyondCapacityAreSkippedAndWarned) {
    std::ostringstream text;
    text << "2;piso;0;1\n";  // line 1, other zone
    for (int i = 0; i < 7; ++i) text << "1;piso;" << i << ";" << i + 1 << "\n";           // lines 2-8
    for (int i = 0; i < 7; ++i) text << "1;botiquin;" << i << ";0;0\n";                  // 9-15
    for (int i = 0; i < 12; ++i) text << "1;esquele;" << i << ";0;0\n";                  // 16-27
    for (int i = 0; i < 9; ++i) text << "1;cofre;" << i << ";0;0\n";                     // 28-36
    for (int i = 0; i < 7; ++i) text << "1;mapa;" << i << ";0;0\n";                      // 37-43
    for (int i = 0; i < 5; ++i) text << "1;Spider2;x;" << i << ";0;0\n";                 // 44-48
    const std::string t_text = on_disk(text.str());
    const LevelTable t = leertablas(t_text, "1", "local.csv");
    EXPECT_EQ(t.num_pisos, 5);
    EXPECT_EQ(t.lev_pisos[4], glm::vec2(4, 5)) << "the first rows are kept";
    EXPECT_EQ(t.num_botiquin, 6);
    EXPECT_EQ(t.pos_botiquin[5].x, 5);
    EXPECT_EQ(t.num_esqueleto, 11);
    EXPECT_EQ(t.pos_esqueleto[10].x, 10);
    EXPECT_EQ(t.num_cofre, 8);
    EXPECT_EQ(t.pos_cofre[7].x, 7);
    EXPECT_EQ(t.num_mapa, 6);
    EXPECT_EQ(t.pos_mapa[5].x, 5);
    const std::vector<int> skipped = {7, 8, 15, 27, 36, 43};
    ASSERT_EQ(warnings.size(), skipped.size());
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        EXPECT_NE(warnings[i].find("local.csv"), std::string::npos) << warnings[i];
        EXPECT_NE(warnings[i].find("zone 1"), std::string::npos) << warnings[i];
        EXPECT_NE(warnings[i].find("line " + std::to_string(skipped[i]) + ":"), std::string::npos) << warnings[i];
    }
    warnings.clear();
    const SpiderPositions s = posiciones(t_text, "1", "Spider2", "local.csv");
    EXPECT_EQ(s.num_arana, 4);
    EXPECT_EQ(s.pos_arana[3].x, 3);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("line 48:"), std::string::npos) << warnings[0];
}

TEST_F(TableTest, ShortAndUnreadableRowsAreSkippedAndWarned) {
    struct Case { const char* row; const char* in_warning; };
    // The needed totals count the zone and the kind too: 4 fields for a floor, 5 for a point, 6
    // for a spider. Fields are numbered from 0, so in 1;mapa;1;;3 the empty one is field 3.
    const Case cases[] = {
        {"1;piso;2", "needs 4"},
        {"1;botiquin;1;2", "needs 5"},
        {"1;cofre\r", "needs 5"},
        {"1;mapa;1;;3", "field 3"},
        {"1;esquele;1;2;3.5,0", "field 4"},
        {"1;cofre;1.2.3;0;0", "field 2"},
        {"1;mapa;1e;0;0", "field 2"},
        {"1;mapa;0x10;0;0", "field 2"},
        {"1;mapa;nan;0;0", "field 2"},
        {"1;mapa;1e60;0;0", "field 2"},
        {"1;mapa;,5;0;0", "field 2"},
        {"1;mapa;5,;0;0", "field 2"},
        {"1;Spider1;a;1;2", "needs 6"},
    };
    for (auto c : cases) {
        warnings.clear();
        const std::string text = on_disk(std::string("1;mapa;7;7;7\n") + c.row + "\n1;mapa;8;8;8\n");
        const LevelTable t = leertablas(text, "1", "t.csv");
        // Both readers see the bad row, yet one warning is expected in total: a row is reported
        // only by the reader it belongs to.
        const SpiderPositions s = posiciones(text, "1", "Spider1", "t.csv");
        EXPECT_EQ(t.num_mapa, 2) << c.row;
        EXPECT_EQ(t.pos_mapa[1], glm::vec3(8)) << c.row << ": a bad row takes no slot";
        EXPECT_EQ(t.num_botiquin + t.num_esqueleto + t.num_cofre + t.num_pisos + s.num_arana, 0) << c.row;
        ASSERT_EQ(warnings.size(), 1u) << c.row;
        EXPECT_NE(warnings[0].find("line 2:"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.in_warning), std::string::npos) << warnings[0];
    }
}

TEST(TableNumber, ParsesTheTableNumberFormat) {
    struct Case { const char* text; bool ok; float value; };
    // Commas are dropped when they stand between digits ahead of the decimal point, whatever the
    // group size: 12,34 is 1234 and -1,5 is -15. At an edge, doubled, after the point or in the
    // exponent they make the text unreadable. 1e39 fails because it exceeds the largest float.
    const Case cases[] = {
        {"0", true, 0},          {"12.5", true, 12.5f},     {"-12.5", true, -12.5f},
        {"+3", true, 3},         {" 7 ", true, 7},          {"\t7\r", true, 7},
        {"1e3", true, 1000},     {"2.5E-1", true, 0.25f},   {"-1.5e+2", true, -150},
        {".5", true, 0.5f},      {"5.", true, 5},           {"1,234.5", true, 1234.5f},
        {"1,000,000", true, 1e6f}, {"12,34", true, 1234},   {"-1,5", true, -15},
        {"", false, 0},          {"   ", false, 0},         {"-", false, 0},
        {".", false, 0},         {"1.5.2", false, 0},       {"1 2", false, 0},
        {"12,5.", true, 125},    {",5", false, 0},          {"5,", false, 0},
        {"1,,2", false, 0},      {"1.2,5", false, 0},       {"1e", false, 0},
        {"1e+", false, 0},       {"1e2,0", false, 0},       {"--1", false, 0},
        {"+-1", false, 0},       {"- 1", false, 0},         {"inf", false, 0},
        {"nan", false, 0},       {"0x1p3", false, 0},       {"1e39", false, 0},
        {"12.5f", false, 0},     {"١٢", false, 0},
    };
    for (auto c : cases) {
        auto v = parse_table_number(c.text);
        // Stops at a wrong verdict, so the value below is not read from an empty result.
        ASSERT_EQ(v.has_value(), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_FLOAT_EQ(*v, c.value) << "'" << c.text << "'";
        }
    }
}

// Switches the whole process to a locale whose decimal mark is a comma, compiling one into a
// private directory when the machine has none installed.
class CommaLocale {
public:
    CommaLocale() {
        // setlocale() returns a pointer to storage that a later call may overwrite, so the name is
        // copied before anything changes.
        saved_c_ = std::setlocale(LC_ALL, nullptr);
        saved_cpp_ = std::locale();
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.utf8"})
            if (try_name(name)) return;
        const fs::path where = fs::temp_directory_path() / ("aranea-locale-" + std::to_string(::getpid()));
        fs::create_directories(where);
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (where / "de_DE.UTF-8").string() +
                                "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            // LOCPATH is where the C library looks for compiled locales. The old value is kept so
            // the destructor can restore it, or unset the variable if there was none.
            if (const char* old = std::getenv("LOCPATH")) saved_locpath_ = old;
            ::setenv("LOCPATH", where.c_str(), 1);
            locpath_set_ = true;
            try_name("de_DE.UTF-8");
        }
        // Set even when compiling fails, so the destructor still removes the directory. It stays
        // empty when an installed locale was found.
        generated_ = where;
    }
    ~CommaLocale() {
        // The C++ locale is restored first, because setting a named global locale also sets the C
        // one. The call after it then has the last word.
        std::locale::global(saved_cpp_);
        std::setlocale(LC_ALL, saved_c_.c_str());
        if (locpath_set_) {
            if (saved_locpath_) ::setenv("LOCPATH", saved_locpath_->c_str(), 1);
            else ::unsetenv("LOCPATH");
        }
        if (!generated_.empty()) fs::remove_all(generated_);
    }
    bool active() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
private:
    // A locale counts only if its decimal mark is a comma and the C++ library accepts it as well;
    // std::locale throws for a name it does not know. name_ is set last, so active() is true only
    // after full success.
    bool try_name(const char* name) {
        if (!std::setlocale(LC_ALL, name)) return false;
        if (std::localeconv()->decimal_point[0] != ',') return false;
        try {
            std::locale::global(std::locale(name));
        } catch (...) {
            return false;
        }
        name_ = name;
        return true;
    }
    std::string saved_c_;
    std::locale saved_cpp_;
    fs::path generated_;
    std::optional<std::string> saved_locpath_;
    bool locpath_set_ = false;
    std::string name_;
};

TEST_F(TableTest, NumbersReadTheSameUnderACommaDecimalLocale) {
    const std::string text = on_disk("1;cofre;12.5;-0.25;1,024.75\r\n1;piso;2.5;5.5\r\n1;Spider6;q;12.5;3.75;1e-1\r\n");
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string before_name = before ? before : "";
    {
        // The inner block ends this object's life before the final check, which then sees the
        // restored locale. The destructor also runs when the test is skipped.
        CommaLocale comma;
        if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be set here";
        // The locale does take effect for the C library, so the reader cannot lean on it.
        EXPECT_EQ(std::strtod("12.5", nullptr), 12.0);
        const LevelTable t = leertablas(text, "1");
        EXPECT_EQ(t.pos_cofre[0], glm::vec3(12.5f, -0.25f, 1024.75f)) << comma.name();
        EXPECT_EQ(t.lev_pisos[0], glm::vec2(2.5f, 5.5f));
        EXPECT_EQ(posiciones(text, "1", "Spider6").pos_arana[0], glm::vec3(12.5f, 3.75f, 0.1f));
        EXPECT_EQ(parse_table_number("12,5"), 125.0f) << "a comma stays a group separator";
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), comma.name().c_str()) << "the reader left the locale alone";
        EXPECT_TRUE(warnings.empty());
    }
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before_name);
}

TEST_F(TableTest, ReadersLeaveTheLocaleAsTheyFoundIt) {
    // Both names are copied beforehand, since the C and C++ locales can change independently and
    // the returned C string may be reused.
    const std::string c_before = std::setlocale(LC_ALL, nullptr);
    const std::string cpp_before = std::locale().name();
    (void)leertablas(on_disk(kTable), "1");
    (void)posiciones(on_disk(kTable), "1", "Spider3");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), c_before);
    EXPECT_EQ(std::locale().name(), cpp_before);
}

// The shipped tables must read without a skipped row for any zone or spider.
TEST_F(TableTest, ShippedTablesReadCleanly) {
    const fs::path tables = fs::path(ARANEA_ASSET_SOURCE) / "tables";
    if (!fs::is_directory(tables)) GTEST_SKIP() << "no shipped tables yet in " << tables;
    int read_any = 0;
    for (const auto& e : fs::directory_iterator(tables)) {
        if (!e.is_regular_file()) continue;
        const auto text = aranea::core::read_file(e.path().string());
        ASSERT_TRUE(text) << e.path();
        const std::string name = e.path().filename().string();
        for (const char* key : {"1", "2", "3", "4", "5"}) {
            const LevelTable t = leertablas(*text, key, name);
            // A table in which no key or kind matches gives no warnings either. Counting the
            // floors and chests found keeps the test from passing without having read anything.
            read_any += t.num_pisos + t.num_cofre;
            // The positions are thrown away; the call matters for the warnings it may log.
            for (int s = 1; s <= 6; ++s) (void)posiciones(*text, key, "Spider" + std::to_string(s), name);
        }
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_GT(read_any, 0) << "no zone rows found in " << tables;
}

}  // namespace
