// What the service accepts from a request: nicknames and the decimal numbers of an upload.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace aranea::ranking_server {

// Valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF), 1..32 code points, no C0/C1
// control character and no DEL.
bool is_valid_nickname(std::string_view name);

// A nickname as the service stores it: NFC, no leading or trailing white space, and no
// invisible or direction-changing character (so two names that look alike are one name).
struct Nickname {
    std::string shown;   // what the ranking lists
    std::string key;     // compatibility-folded, case-folded form: unique among stored names
    std::string look;    // look-alike key (see look_alike_key): unique among stored names too
};
// The nickname of a request value, or nullopt when it is invalid (see is_valid_nickname), blank
// after trimming, holds a format, bidirectional-control, default-ignorable, private-use or
// unassigned character (but for the selector and joiner of an emoji sequence), or is refused
// for its looks (see look_alike_refusal).
// Without looks, the look-alike rules are skipped and key and look stay empty: enough to find a
// stored name by its exact form (an upload), at a fraction of the cost.
std::optional<Nickname> normalize_nickname(std::string_view name, bool with_looks = true);

// Number of code points of valid UTF-8; nullopt when the bytes are not valid UTF-8.
std::optional<int> utf8_code_points(std::string_view text);

// A plain decimal (digits only: no sign, no space, no exponent) within [0, max]; else nullopt.
std::optional<int64_t> parse_decimal(std::string_view text, int64_t max);

}  // namespace aranea::ranking_server
