// Text for HTML pages: names and other untrusted strings written as text, never as markup.
#pragma once
#include <string>
#include <string_view>

namespace aranea::ranking_server::web {

// Appends s with & < > " ' written as entities; bytes that are no valid UTF-8 become U+FFFD and
// control characters are dropped, so any name is shown as its characters and nothing else.
void append_text(std::string& out, std::string_view s);
std::string html_text(std::string_view s);

// s percent-encoded for one path segment or query value (everything but unreserved bytes).
std::string url_component(std::string_view s);

}  // namespace aranea::ranking_server::web
