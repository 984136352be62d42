#include "server/ranking/look_alikes.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <memory>
#include <vector>

namespace aranea::ranking_server {
namespace {

// Bumped when the key's recipe changes; the library's major version joins it.
constexpr int kKeyRecipe = 1;

struct Checker {
    USpoofChecker* spoof = nullptr;
    const USet* recommended = nullptr;
    const USet* inclusion = nullptr;
    bool ok = false;
    Checker() {
        UErrorCode e = U_ZERO_ERROR;
        spoof = uspoof_open(&e);
        if (U_FAILURE(e)) return;
        uspoof_setChecks(spoof, USPOOF_RESTRICTION_LEVEL, &e);
        uspoof_setRestrictionLevel(spoof, USPOOF_MODERATELY_RESTRICTIVE);
        recommended = uspoof_getRecommendedSet(&e);
        inclusion = uspoof_getInclusionSet(&e);
        ok = U_SUCCESS(e) && recommended && inclusion;
    }
    ~Checker() { if (spoof) uspoof_close(spoof); }
};

// Made once; a configured checker is safe to use from many threads.
const Checker& checker() {
    static const Checker c;
    return c;
}

std::u16string to_utf16(std::string_view s) {
    std::u16string out(s.size() + 1, u'\0');
    int32_t len = 0;
    UErrorCode e = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len, s.data(),
                  static_cast<int32_t>(s.size()), &e);
    if (U_FAILURE(e)) return {};
    out.resize(static_cast<size_t>(len));
    return out;
}

std::u32string code_points(const std::u16string& s) {
    std::u32string out;
    const UChar* p = reinterpret_cast<const UChar*>(s.data());
    int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(p, i, n, c);
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

std::u16string skeleton(const std::u16string& s) {
    const Checker& c = checker();
    std::u16string out(s.size() * 4 + 16, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = uspoof_getSkeleton(c.spoof, 0, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                                   reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &e);
    if (e == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<size_t>(n) + 1, u'\0');
        e = U_ZERO_ERROR;
        n = uspoof_getSkeleton(c.spoof, 0, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                               reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &e);
    }
    if (U_FAILURE(e)) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::u16string folded(const std::u16string& s) {
    std::u16string out(s.size() * 3 + 16, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                              U_FOLD_CASE_DEFAULT, &e);
    if (U_FAILURE(e)) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

bool is_pictograph(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC); }
bool is_emoji(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI); }
bool is_modifier(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_MODIFIER); }

bool is_letter_or_mark(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

}  // namespace

int look_alike_version() { return kKeyRecipe * 1000 + U_ICU_VERSION_MAJOR_NUM; }

bool is_emoji_sequence_part(const std::u32string& cps, size_t i) {
    if (i == 0 || i >= cps.size()) return false;
    const char32_t c = cps[i];
    if (c == 0xFE0F || c == 0xFE0E) return is_emoji(cps[i - 1]);
    if (c == 0x20E3) return cps[i - 1] == 0xFE0F && i >= 2 && is_emoji(cps[i - 2]);
    if (c == 0x200D) {
        // The pictograph before it, past its selector or skin tone, and one right after it.
        size_t k = i - 1;
        while (k > 0 && (cps[k] == 0xFE0F || is_modifier(cps[k]))) --k;
        return is_pictograph(cps[k]) && i + 1 < cps.size() && is_pictograph(cps[i + 1]);
    }
    return false;
}

std::optional<std::string> look_alike_refusal(std::string_view nfc) {
    const Checker& c = checker();
    if (!c.ok) return std::string("no confusable data");
    std::u16string text = to_utf16(nfc);
    if (text.empty()) return std::string("not UTF-8");
    std::u32string cps = code_points(text);
    for (size_t i = 0; i < cps.size(); ++i) {
        const UChar32 cp = static_cast<UChar32>(cps[i]);
        if (is_emoji_sequence_part(cps, i)) continue;
        // Drawn blank, yet a symbol by category.
        if (cp == 0x2800) return std::string("blank braille pattern");
        if (is_letter_or_mark(cps[i]) && !uset_contains(c.recommended, cp) && !uset_contains(c.inclusion, cp))
            return std::string("a letter or mark outside the recommended set");
    }
    UErrorCode e = U_ZERO_ERROR;
    int32_t found = uspoof_check2(c.spoof, reinterpret_cast<const UChar*>(text.data()),
                                  static_cast<int32_t>(text.size()), nullptr, &e);
    if (U_FAILURE(e)) return std::string("cannot be checked");
    if (found & USPOOF_RESTRICTION_LEVEL) return std::string("letters of mixed scripts");
    return std::nullopt;
}

std::string look_alike_key(std::string_view nfc) {
    if (!checker().ok) return {};
    std::u16string text = to_utf16(nfc);
    if (text.empty()) return {};
    std::u16string key = skeleton(folded(skeleton(text)));
    if (key.empty()) return {};
    std::string out(key.size() * 3 + 1, '\0');
    int32_t len = 0;
    UErrorCode e = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(key.data()),
                static_cast<int32_t>(key.size()), &e);
    if (U_FAILURE(e)) return {};
    out.resize(static_cast<size_t>(len));
    return out;
}

}  // namespace aranea::ranking_server
