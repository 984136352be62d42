// The records screens read and reset the real score files of the data directory.
#include <gtest/gtest.h>

#include "frame/estado_juego.h"
#include "frame/estado_juego1.h"
#include "frame/records/score_files.h"
#include "frontend/menu/menu_fixture.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

using namespace aranea;
using aranea::test::MenuTest;

namespace {

// Writes score files before the menu reads them and loads them again afterwards, so the tests
// check what is on disk as well as what is shown.
class RecordsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // With a name stored the menu starts on the main panel, where the record buttons are.
        core::Preferences::current().set_string("NickName", "Kestrel");
    }
    frame::ScoreFiles files() const { return frame::ScoreFiles(core::DataDir::path()); }
    // Replaces both values of the zone's file. Call it before the records panel is opened, so that
    // the panel shows them.
    void write_zone(int zone, int best, int trophies) {
        ASSERT_TRUE(files().save(files().path(frame::ScoreFiles::zone_file(zone)), {best, trophies}).is_ok());
    }
    frame::DatosAGuardar zone(int z) const { return files().load(files().path(frame::ScoreFiles::zone_file(z))); }
    void write_level(frame::LevelFamily f, int level, int best) {
        // The second value is the trophies and stays 0, as the tests compare just the best score
        // of a level.
        ASSERT_TRUE(files().save(files().path(frame::ScoreFiles::level_file(f, level)), {best, 0}).is_ok());
    }
    frame::DatosAGuardar level(frame::LevelFamily f, int l) const {
        return files().load(files().path(frame::ScoreFiles::level_file(f, l)));
    }
};

TEST_F(RecordsTest, ZoneRecordsShowEveryZoneAndAConfirmedResetZeroesScoreAndTrophies) {
    write_zone(1, 1500, 2);
    write_zone(3, 7250, 9);
    open_menu_and_start();
    auto& m = menu();
    ASSERT_TRUE(tap("BotonRecord"));
    EXPECT_EQ(m.PanelAbierto, "Panelrecord");
    // Files exist for zones 1 and 3 alone, so the other three zeros come from missing files.
    const char* expected[] = {"1500", "0", "7250", "0", "0"};  // zones never played show 0
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(text_of("Puntuacion" + std::to_string(n)), expected[n - 1]) << n;
    EXPECT_EQ(m.IconBorrar->sprite, m.posRanking[0]) << "the neutral icon";

    ASSERT_TRUE(tap("ponercero3"));
    EXPECT_TRUE(shown(m.Panelreset));
    // numeroescena counts zones from 1 and icoscena from 0, so zone 3 has the icon at index 2.
    EXPECT_EQ(m.numeroescena, 3);
    EXPECT_EQ(text_of("borrar"), "Delete Score ?");
    EXPECT_EQ(m.IconBorrar->sprite, m.icoscena[2]);
    ASSERT_TRUE(tap("confirma"));
    EXPECT_FALSE(shown(m.Panelreset));
    EXPECT_EQ(text_of("TexBorrando"), "Resetting Record");
    EXPECT_EQ(zone(3), (frame::DatosAGuardar{0, 0})) << "best score and trophies both zero";
    EXPECT_EQ(zone(1), (frame::DatosAGuardar{1500, 2})) << "other zones untouched";
    EXPECT_EQ(text_of("Puntuacion3"), "0") << "shown at once";
    // 2.9 seconds is just short of the three that the message stays, and 2.9 + 0.2 = 3.1 is just
    // past them.
    tick_seconds(2.9f);
    EXPECT_EQ(text_of("TexBorrando"), "Resetting Record");
    tick_seconds(0.2f);
    EXPECT_EQ(text_of("TexBorrando"), "");
    EXPECT_EQ(m.IconBorrar->sprite, m.posRanking[0]);
}

// The values are checked on disk and on the panel, because the question must change neither until
// it is confirmed.
TEST_F(RecordsTest, CancellingTheQuestionLeavesTheFileAndRestoresTheNeutralIcon) {
    write_zone(2, 880, 4);
    open_menu_and_start();
    auto& m = menu();
    ASSERT_TRUE(tap("BotonRecord"));
    ASSERT_TRUE(tap("ponercero2"));
    EXPECT_EQ(m.IconBorrar->sprite, m.icoscena[1]);
    ASSERT_TRUE(tap("cancela"));
    EXPECT_FALSE(shown(m.Panelreset));
    EXPECT_EQ(m.borrar->text, "");
    EXPECT_EQ(text_of("TexBorrando"), "");
    EXPECT_EQ(m.IconBorrar->sprite, m.posRanking[0]);
    EXPECT_EQ(zone(2), (frame::DatosAGuardar{880, 4}));
    EXPECT_EQ(text_of("Puntuacion2"), "880");
}

TEST_F(RecordsTest, SinglePlayerRecordsOpenOnZoneOneAndALevelResetNeedsNoQuestion) {
    // Level 3 has a score in both zones, 1200 and 990, so a reset that hit the wrong zone would be
    // noticed. Level 2 of zone 1 has no file and must show 0.
    write_level(frame::LevelFamily::zone1, 1, 300);
    write_level(frame::LevelFamily::zone1, 3, 1200);
    write_level(frame::LevelFamily::zone2, 2, 450);
    write_level(frame::LevelFamily::zone2, 3, 990);
    open_menu_and_start();
    auto& m = menu();
    ASSERT_TRUE(tap("BotonRecordL"));
    EXPECT_EQ(m.PanelAbierto, "PanelrecordL");
    EXPECT_EQ(text_of("text_scoresL"), "Game Zone 1");
    EXPECT_EQ(text_of("text_nivel1"), "300");
    EXPECT_EQ(text_of("text_nivel2"), "0");
    EXPECT_EQ(text_of("text_nivel3"), "1200");

    ASSERT_TRUE(tap("CatgaZona2"));
    EXPECT_EQ(text_of("text_scoresL"), "Game Zone 2");
    // The level reset buttons are the same for both zones, and estaZona tells which zone's files
    // they act on.
    EXPECT_EQ(m.estaZona, 2);
    EXPECT_EQ(text_of("text_nivel2"), "450");
    EXPECT_EQ(text_of("text_nivel3"), "990");

    ASSERT_TRUE(tap("ponerceroL3"));
    EXPECT_EQ(text_of("text_resetL"), "Resetting Score");
    EXPECT_EQ(level(frame::LevelFamily::zone2, 3).puntuacionMaxima, 0);
    EXPECT_EQ(level(frame::LevelFamily::zone2, 2).puntuacionMaxima, 450);
    EXPECT_EQ(level(frame::LevelFamily::zone1, 3).puntuacionMaxima, 1200) << "only the zone shown";
    EXPECT_EQ(text_of("text_nivel3"), "0");

    // A second press within 3 seconds resets again; the first clearing still fires on time.
    tick_seconds(1.5f);
    ASSERT_TRUE(tap("ponerceroL2"));
    EXPECT_EQ(level(frame::LevelFamily::zone2, 2).puntuacionMaxima, 0);
    // 1.5 + 1.6 = 3.1 seconds have passed since the first press but just 1.6 since the second, so
    // the text goes at the time set by the first.
    tick_seconds(1.6f);
    EXPECT_EQ(text_of("text_resetL"), "");

    // Left while zone 2 is shown, so the next opening has to switch back to zone 1 by itself.
    ASSERT_TRUE(tap("SalirRecordL"));
    ASSERT_TRUE(tap("BotonRecordL"));
    EXPECT_EQ(text_of("text_scoresL"), "Game Zone 1") << "every opening starts on zone 1";
    EXPECT_EQ(m.estaZona, 1);
}

}  // namespace
