/*
 * Checks and cuts UTF-8 by bytes. sequence_length() does the full validation, and sanitize() uses
 * it to clean text; count(), prefix() and drop_last() only tell lead bytes from continuation bytes
 * and so need valid input.
 */
#include "platform/ui/utf8.h"

#include <cstdint>

namespace aranea::ui::utf8 {

// Needs i < s.size(). The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9 and length 2; C0 80 decodes to
// 0, below the two-byte minimum of 0x80, and gives 0.
size_t sequence_length(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) >> 6) != 0x2) return 0;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3f);
    // Over-long forms, surrogates and values past the last code point are not text.
    static const uint32_t min_for[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for[n] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return 0;
    return n;
}

std::string sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = sequence_length(s, i);
        // Skips a single byte, so a valid sequence right after a broken one is still found.
        if (n == 0) { ++i; continue; }
        // Control characters below 0x20 are dropped as well, tabs included; only the newline
        // stays.
        if (!(n == 1 && uint8_t(s[i]) < 0x20 && s[i] != '\n')) out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

int count(std::string_view s) {
    int n = 0;
    for (char c : s)
        if ((uint8_t(c) & 0xc0) != 0x80) ++n;
    return n;
}

std::string prefix(std::string_view s, int n) {
    size_t i = 0;
    int k = 0;
    while (i < s.size()) {
        if ((uint8_t(s[i]) & 0xc0) != 0x80) {
            // Stops at the lead byte of the next code point, so the last one kept has all its
            // bytes.
            if (k == n) break;
            ++k;
        }
        ++i;
    }
    return std::string(s.substr(0, i));
}

std::string drop_last(std::string_view s) {
    // Without this, size() - 1 would wrap around.
    if (s.empty()) return {};
    size_t i = s.size() - 1;
    while (i > 0 && (uint8_t(s[i]) & 0xc0) == 0x80) --i;
    return std::string(s.substr(0, i));
}

}  // namespace aranea::ui::utf8
