#include "server/ranking/input_rules.h"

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

}  // namespace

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
