// Internal: UTF-8 helpers of the text widgets.
#pragma once
#include <string>
#include <string_view>

namespace aranea::ui::utf8 {

// Length in bytes of the valid sequence starting at s[i], or 0 when it is not valid.
size_t sequence_length(std::string_view s, size_t i);
// The valid sequences of s (invalid bytes dropped).
std::string sanitize(std::string_view s);
// Code points in a valid string.
int count(std::string_view s);
// The first n code points of a valid string.
std::string prefix(std::string_view s, int n);
// A valid string without its last code point.
std::string drop_last(std::string_view s);

}  // namespace aranea::ui::utf8
