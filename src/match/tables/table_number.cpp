/*
 * Turns one table field into a float without asking the locale. It trims the blanks, checks the
 * text by hand while copying digits, period and exponent into a clean string, and lets
 * std::from_chars convert that string. Text that breaks the form ends in nullopt, so a caller
 * never gets a half-read number.
 */
#include "match/tables/table_number.h"

#include <charconv>
#include <string>

namespace aranea::match {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<float> parse_table_number(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    const std::string_view t = text.substr(b, e - b);

    // The cleaned form holds only what the locale-free converter accepts: digits, one period,
    // an exponent; the sign is applied afterwards.
    std::string clean;
    clean.reserve(t.size());
    std::size_t i = 0;
    bool negative = false;
    // Taken off here because from_chars refuses a leading plus.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';

    std::size_t int_digits = 0;
    while (i < t.size()) {
        if (digit(t[i])) {
            clean.push_back(t[i++]);
            ++int_digits;
        } else if (t[i] == ',' && int_digits > 0 && i + 1 < t.size() && digit(t[i + 1])) {
            // Group sizes are not checked: "1,234" and "12,34" both read as 1234.
            ++i;
        } else {
            break;
        }
    }
    std::size_t frac_digits = 0;
    if (i < t.size() && t[i] == '.') {
        clean.push_back(t[i++]);
        while (i < t.size() && digit(t[i])) {
            clean.push_back(t[i++]);
            ++frac_digits;
        }
    }
    // Digits on one side of the period are enough: ".5" and "5." pass, "." and "-" do not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) clean.push_back(t[i++]);
        std::size_t exp_digits = 0;
        while (i < t.size() && digit(t[i])) {
            clean.push_back(t[i++]);
            ++exp_digits;
        }
        if (exp_digits == 0) return std::nullopt;
    }
    // Leftovers such as the m in "5m" or a second period fail here.
    if (i != t.size()) return std::nullopt;

    float value = 0.0f;
    const char* first = clean.data();
    const char* last = first + clean.size();
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // A value outside the range of float is reported through ec.
    if (ec != std::errc() || end != last) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace aranea::match
