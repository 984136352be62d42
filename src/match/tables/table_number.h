// Numbers of the level tables, read the same way on every device whatever its language.
#pragma once
#include <optional>
#include <string_view>

namespace aranea::match {

// Parses text as: blanks, optional sign, digits with an optional fraction after a period,
// optional exponent, blanks. A comma may stand between two digits before the period as a
// digit-group separator and is dropped ("1,234.5" is 1234.5); a comma anywhere else, any
// other character, or a value beyond the range of float gives nullopt. Uses no locale.
std::optional<float> parse_table_number(std::string_view text);

}  // namespace aranea::match
