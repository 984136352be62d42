// Names that only look different: the confusable-character rules of the ranking's nicknames.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace aranea::ranking_server {

// Version of the look-alike key: stores re-key their names in one pass when it changes (the
// character data comes with the library, so its version counts).
int look_alike_version();

// Why a name that is otherwise valid is refused for its looks, or nullopt when it may stand.
// Refused: letters of more scripts than "moderately restrictive" allows (Latin with Cyrillic or
// Greek, say), letters and marks outside the recommended identifier set (small capitals,
// overlays, enclosing circles, blank braille). text: the trimmed name, NFC or NFKC.
std::optional<std::string> look_alike_refusal(std::string_view text);

// A key equal for names drawn alike ("Alice", "AIice", "Al\u0131ce"): the confusable skeleton
// of the name, case-folded, skeletonized again. Empty when the name cannot be keyed.
std::string look_alike_key(std::string_view nfc);

// True when the code point at position i of cps (an invisible or joining one) belongs to an
// emoji sequence: a variation selector after an emoji, a joiner between two pictographs, a
// keycap after its selector.
bool is_emoji_sequence_part(const std::u32string& cps, size_t i);

}  // namespace aranea::ranking_server
