// Names drawn alike are one name, and letters mixing scripts are refused, on both stores.
#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

const std::string kSecret = "lookalike-install-0123456789";

class LookAlikeTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        db_ = std::make_unique<ScratchDb>(GetParam());
        if (!db_->available()) GTEST_SKIP() << db_->why();
        ASSERT_EQ(svc_.start(db_->address()), "");
        for (const char* n : {"Alice", "Zo\xC3\xA9", "\xE5\xB1\xB1\xE7\x94\xB0", "\xD8\xB9\xD9\x84\xD9\x8A"})
            ASSERT_EQ(svc_.register_name(n, kSecret), "1") << n;
    }
    std::unique_ptr<ScratchDb> db_;
    ServiceUnderTest svc_;
};

// "2": taken (looks like a stored name); "3": refused for its letters; "1": a name of its own.
TEST_P(LookAlikeTest, LookAlikesOfStoredNames) {
    struct Case { const char* what; std::string name; const char* code; };
    const std::vector<Case> cases = {
        {"Cyrillic A", "\xD0\x90lice", "3"},
        {"Cyrillic e", "Alic\xD0\xB5", "3"},
        {"Cyrillic i", "Al\xD1\x96" "ce", "3"},
        {"Greek Alpha", "\xCE\x91lice", "3"},
        {"Cherokee A", "\xE1\x8E\xAAlice", "3"},
        {"small capital A", "\xE1\xB4\x80lice", "3"},
        {"Latin alpha", "\xC9\x91lice", "3"},
        {"dotless i", "Al\xC4\xB1" "ce", "2"},
        {"digit one for l", "A1ice", "2"},
        {"capital I for l", "AIice", "2"},
        {"long stroke overlay", "Alice\xCC\xB6", "3"},
        {"enclosing circle", "Alice\xE2\x83\x9D", "3"},
        {"blank braille", "Alice\xE2\xA0\x80", "3"},
        {"letter case", "ALICE", "2"},
        {"an honest neighbour", "Alicia", "1"},
        {"decomposed e acute", "Zoe\xCC\x81", "2"},
        {"Greek Zeta and omicron", "\xCE\x96\xCE\xBF\xC3\xA9", "3"},
        {"Greek omicron", "Z\xCE\xBF\xC3\xA9", "3"},
        {"Zoe without accent", "Zoe", "1"},
        {"Kangxi radical mountain", "\xE2\xBC\xAD\xE7\x94\xB0", "2"},
        {"another CJK name", "\xE5\xB1\xB1\xE5\x8F\xA3", "1"},
        {"Farsi yeh", "\xD8\xB9\xD9\x84\xDB\x8C", "2"},
        {"Arabic with Latin", "\xD8\xB9\xD9\x84\xD9\x8A" "x", "1"},   // Latin with one other script is moderate
        {"Arabic with Cyrillic", "\xD8\xB9\xD9\x84\xD9\x8A\xD0\x96", "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(svc_.register_name(c.name, kSecret), c.code) << c.what;
    // A rename is held to the same rules.
    EXPECT_EQ(svc_.rename("Alicia", "A1ice", kSecret), "2");
    EXPECT_EQ(svc_.rename("Alicia", "\xD0\x90lice", kSecret), "3");
}

TEST_P(LookAlikeTest, EmojiSequencesAreNames) {
    struct Case { const char* what; std::string name; const char* code; };
    const std::vector<Case> cases = {
        {"spider with its selector", "\xF0\x9F\x95\xB7\xEF\xB8\x8F", "1"},
        {"the same spider bare", "\xF0\x9F\x95\xB7", "2"},
        {"family joined by ZWJ", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "1"},
        {"heart on fire", "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5", "1"},
        {"keycap one", "1\xEF\xB8\x8F\xE2\x83\xA3 player", "1"},
        {"name with a spider", "Weaver \xF0\x9F\x95\xB7\xEF\xB8\x8F", "1"},
        {"selector after a letter", "Bob\xEF\xB8\x8F", "3"},
        {"joiner between letters", "Bo\xE2\x80\x8D" "b", "3"},
        {"joiner after an emoji, before a letter", "\xF0\x9F\x95\xB7\xE2\x80\x8D" "b", "3"},
        {"a lone selector", "\xEF\xB8\x8F", "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(svc_.register_name(c.name, kSecret), c.code) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Stores, LookAlikeTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), store_name);

// Names stored before the look-alike keys (or under older character data) get them at start,
// in registration order: the earlier name keeps its key, a later look-alike stays listed.
TEST(LookAlikeKeys, StoredNamesAreKeyedAtStart) {
    ScratchDb scratch(StoreKind::sqlite);
    {
        ServiceUnderTest svc;
        ASSERT_EQ(svc.start(scratch.address()), "");
        ASSERT_EQ(svc.register_name("Alice", kSecret), "1");
        ASSERT_EQ(svc.register_name("Bob", kSecret), "1");
    }
    {
        auto db = db::Database::open(scratch.address());
        ASSERT_TRUE(db) << db.why();
        // As an older file has it: no keys and no version; a look-alike stored in the meantime.
        ASSERT_TRUE(db.value().exec_script("UPDATE ranking_players SET name_look = NULL; DELETE FROM ranking_meta;"
                                           "INSERT INTO ranking_players(name, name_key) VALUES ('AIice', 'aiice');"));
    }
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(scratch.address()), "");
    EXPECT_EQ(svc.register_name("A1ice", kSecret), "2");
    EXPECT_EQ(svc.register_name("B0b", kSecret), "2") << "a zero draws like an o";
    EXPECT_EQ(svc.register_name("Bobby", kSecret), "1");
    auto rows = read_document(svc.download());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].name, "AIice") << "a look-alike stored earlier stays listed";
}

}  // namespace
}  // namespace aranea::test
