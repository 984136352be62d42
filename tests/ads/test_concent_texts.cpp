// The dialog's texts: every language complete, valid UTF-8, in its own script, with the age
// of 15, and no language left as a copy of another.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ads/concent_texts.h"

using namespace aranea::ads;

namespace {

// Code points of a UTF-8 string; an empty result for invalid input.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces: 110xxxxx gives 1,
        // 1110xxxx gives 2, 11110xxx gives 3. A stray continuation byte or a longer form gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0) return {};
        // The mask keeps the payload bits of the lead byte: 0x1f for n = 1, 0x0f for 2, 0x07 for
        // 3. The bytes D0 90 give 0x10, then (0x10 << 6) | 0x10 = 0x410.
        char32_t cp = n == 0 ? c : c & (0x3f >> n);
        for (int k = 1; k <= n; ++k) {
            // The string ends in the middle of a character.
            if (i + size_t(k) >= s.size()) return {};
            unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((d >> 6) != 2) return {};
            cp = (cp << 6) | (d & 0x3f);
        }
        out.push_back(cp);
        i += size_t(n) + 1;
    }
    return out;
}

// Both bounds are included. Invalid UTF-8 decodes to nothing and counts as 0 letters.
int letters_in(std::string_view s, char32_t lo, char32_t hi) {
    int n = 0;
    for (char32_t c : decode(s)) n += (c >= lo && c <= hi);
    return n;
}

// Pairs each text with its field name so that a failure can say which label is wrong. The views
// refer to t's texts and copy nothing; a new label has to be added here to be checked.
std::vector<std::pair<const char*, std::string_view>> fields(const ConcentTexts& t) {
    return {{"b_idioma", t.b_idioma}, {"titulo", t.titulo},   {"continuar", t.continuar}, {"cancelar", t.cancelar},
            {"texto3", t.texto3},     {"texto2", t.texto2},   {"texto4", t.texto4},       {"texto7", t.texto7},
            {"texto8", t.texto8},     {"Salir", t.Salir},     {"NoSalir", t.NoSalir},     {"nativo", t.nativo}};
}

}  // namespace

TEST(ConcentTexts, EveryLanguageHasEveryLabelInValidUtf8AndTheAgeOf15) {
    std::set<std::string_view> names;
    for (Lengua l : lenguas()) {
        const ConcentTexts& t = textos(l);
        SCOPED_TRACE(std::string(t.b_idioma));
        for (auto& [field, s] : fields(t)) {
            EXPECT_FALSE(s.empty()) << field;
            // decode() also returns nothing for an empty text, so an empty label fails this check
            // as well as the one above.
            EXPECT_FALSE(decode(s).empty()) << field << " is not valid UTF-8";
        }
        EXPECT_NE(t.texto2.find("15"), std::string_view::npos) << "the age statement keeps the age of 15";
        EXPECT_EQ(t.texto2.find("18"), std::string_view::npos);
        // Counts code points, not bytes; otherwise Greek and Bulgarian, at two bytes a letter,
        // would pass with about half the text.
        EXPECT_GT(decode(t.texto3).size(), 120u) << "the explanation is a full statement";
        EXPECT_TRUE(names.insert(t.b_idioma).second) << "two languages share a name";
    }
    EXPECT_EQ(names.size(), size_t(kLenguas));
}

TEST(ConcentTexts, TheLongStatementsAreTranslatedNotCopied) {
    // One set per statement: insert() reports false when an earlier language already has the same
    // text, and the message names the later of the two.
    std::set<std::string_view> t3, t2, t4, t8;
    for (Lengua l : lenguas()) {
        const ConcentTexts& t = textos(l);
        EXPECT_TRUE(t3.insert(t.texto3).second) << t.b_idioma;
        EXPECT_TRUE(t2.insert(t.texto2).second) << t.b_idioma;
        EXPECT_TRUE(t4.insert(t.texto4).second) << t.b_idioma;
        EXPECT_TRUE(t8.insert(t.texto8).second) << t.b_idioma;
    }
}

TEST(ConcentTexts, BulgarianIsWrittenInCyrillicAndGreekInGreek) {
    struct Case { Lengua l; char32_t lo, hi; const char* script; };
    const Case cases[] = {{Lengua::Bulgaria, 0x0400, 0x04FF, "Cyrillic"}, {Lengua::Grecia, 0x0370, 0x03FF, "Greek"}};
    for (const Case& c : cases) {
        const ConcentTexts& t = textos(c.l);
        for (auto& [field, s] : fields(t)) {
            if (std::string_view(field) == "b_idioma") continue;   // the English name of the language
            const auto cps = decode(s);
            int letters = 0;
            // Only the unaccented letters A to Z count here, so digits, spaces and punctuation are
            // allowed in both scripts.
            for (char32_t ch : cps) letters += (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
            EXPECT_GT(letters_in(s, c.lo, c.hi), 0) << t.b_idioma << " " << field << " has no " << c.script << " letter";
            EXPECT_EQ(letters, 0) << t.b_idioma << " " << field << " mixes in Latin letters";
        }
    }
    // The Latin-script languages use none of those scripts.
    for (Lengua l : lenguas()) {
        if (l == Lengua::Bulgaria || l == Lengua::Grecia) continue;
        for (auto& [field, s] : fields(textos(l))) {
            // The Greek and Cyrillic blocks lie next to each other, so one range covers both.
            EXPECT_EQ(letters_in(s, 0x0370, 0x04FF), 0) << textos(l).b_idioma << " " << field;
        }
    }
}

TEST(ConcentTexts, LanguageNamesMatchTheListAndTheEnglishTitleKeepsItsTrailingSpace) {
    // Same order as lenguas(), since the two are compared by index; a language added there needs
    // its name at the same place here.
    const char* english_names[] = {"English", "French",  "Italian",    "German", "Bulgarian", "Greek",
                                   "Spanish", "Portuguese", "Polish", "Swedish", "Danish"};
    for (size_t i = 0; i < lenguas().size(); ++i) EXPECT_EQ(textos(lenguas()[i]).b_idioma, english_names[i]);
    EXPECT_EQ(textos(Lengua::Ingles).titulo.back(), ' ');
    // An out-of-range language reads as English rather than past the table.
    EXPECT_EQ(textos(static_cast<Lengua>(99)).b_idioma, "English");
}
