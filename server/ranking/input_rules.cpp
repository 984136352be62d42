#include "server/ranking/input_rules.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "server/ranking/look_alikes.h"
#include "server/ranking/ranking_entry.h"

namespace aranea::ranking_server {
namespace {

// Decodes one code point at text[i]; advances i. nullopt on any malformed sequence.
std::optional<uint32_t> next_code_point(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) { ++i; return b0; }
    int extra;
    uint32_t cp;
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; min = 0x10000; }
    else return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= text.size()) return std::nullopt;
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past Unicode are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// utf8proc's output, freed on scope exit; empty on failure.
std::optional<std::string> mapped(std::string_view text, int options) {
    utf8proc_uint8_t* out = nullptr;
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                      static_cast<utf8proc_ssize_t>(text.size()), &out,
                                      static_cast<utf8proc_option_t>(options));
    if (n < 0) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    std::free(out);
    return s;
}

// Characters that draw nothing or turn the text's direction let two different names look the same.
bool is_hidden(uint32_t cp) {
    auto c = static_cast<utf8proc_int32_t>(cp);
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return true;
        default: break;
    }
    // Hangul fillers and the like are letters by category but blank on screen.
    return utf8proc_get_property(c)->ignorable;
}

bool is_white(uint32_t cp) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ZS ||
           cp == '\t' || cp == '\n' || cp == '\r';
}

}  // namespace

std::optional<Nickname> normalize_nickname(std::string_view name, bool with_looks) {
    // Length and control rules first, on the bytes as sent: a bound on the work below.
    if (!is_valid_nickname(name)) return std::nullopt;
    // Printable ASCII is its own composed form and holds nothing hidden: the name of nearly
    // every upload, found without the character tables' allocations.
    if (!with_looks && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
        const size_t first = name.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::nullopt;
        Nickname out;
        out.shown = std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
        if (!is_valid_nickname(out.shown)) return std::nullopt;
        return out;
    }
    auto nfc = mapped(name, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_REJECTNA);
    if (!nfc) return std::nullopt;
    std::u32string cps;
    std::vector<size_t> starts;
    for (size_t i = 0; i < nfc->size();) {
        starts.push_back(i);
        auto cp = next_code_point(*nfc, i);
        if (!cp) return std::nullopt;
        cps.push_back(static_cast<char32_t>(*cp));
    }
    starts.push_back(nfc->size());
    // Trim white space at both ends; refuse a hidden character anywhere, but for the selector
    // and joiner inside an emoji sequence (keyboards add them).
    size_t first = std::string::npos, end = 0;
    std::string unselected;   // the name without emoji selectors: one look with or without them
    for (size_t k = 0; k < cps.size(); ++k) {
        if (is_hidden(cps[k]) && !is_emoji_sequence_part(cps, k)) return std::nullopt;
        if (!is_white(cps[k])) {
            if (first == std::string::npos) first = starts[k];
            end = starts[k + 1];
        }
    }
    if (first == std::string::npos) return std::nullopt;
    Nickname out;
    out.shown = nfc->substr(first, end - first);
    if (!is_valid_nickname(out.shown)) return std::nullopt;
    if (!with_looks) return out;
    auto key = mapped(out.shown, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD);
    if (!key) return std::nullopt;
    out.key = std::move(*key);
    // Judged in compatibility form: full-width letters typed on an East Asian keyboard are letters.
    auto compat = mapped(out.shown, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT);
    if (!compat || look_alike_refusal(*compat)) return std::nullopt;
    for (size_t k = 0; k < cps.size(); ++k)
        if (starts[k] >= first && starts[k + 1] <= end && cps[k] != 0xFE0F && cps[k] != 0xFE0E)
            unselected.append(*nfc, starts[k], starts[k + 1] - starts[k]);
    out.look = look_alike_key(unselected);
    if (out.look.empty()) return std::nullopt;
    return out;
}

std::optional<int> utf8_code_points(std::string_view text) {
    int count = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (!next_code_point(text, i)) return std::nullopt;
        ++count;
    }
    return count;
}

bool is_valid_nickname(std::string_view name) {
    // Cheap bound first: 32 code points never need more than 4 bytes each.
    if (name.empty() || name.size() > static_cast<size_t>(kMaxNameCodePoints) * 4) return false;
    int count = 0;
    size_t i = 0;
    while (i < name.size()) {
        auto cp = next_code_point(name, i);
        if (!cp) return false;
        if (*cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp <= 0x9F)) return false;
        if (++count > kMaxNameCodePoints) return false;
    }
    return true;
}

std::optional<int64_t> parse_decimal(std::string_view text, int64_t max) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        if (value > (max - digit) / 10) return std::nullopt;  // value*10+digit would pass max
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace aranea::ranking_server
