// Text rules of the ranking requests: query values going out, escaped bodies coming in.
#pragma once
#include <string>
#include <string_view>

namespace aranea::http {

// Percent-encodes the bytes of utf8 for a query value: A-Z a-z 0-9 - . _ ~ stay, every other
// byte becomes %XX (upper-case hex), a space %20. So "&", "=", "#", "%", "+" arrive as typed.
std::string percent_encode(std::string_view utf8);

// Replaces the backslash escapes of a whole body before it is read as JSON:
//   \uXXXX -> that UTF-16 code as UTF-8 (a high+low surrogate pair joins into one character;
//             a lone surrogate becomes U+FFFD)
//   \n \r \t -> newline, carriage return, tab
//   \ before any other non-letter -> that character (so \\ gives \ and \/ gives /)
//   \ before any other letter, \u without four hex digits, or a final lone \ -> kept as they
//             are, for the JSON reader to judge (it knows \b and \f and refuses the rest).
std::string unescape_backslashes(std::string_view body);

}  // namespace aranea::http
