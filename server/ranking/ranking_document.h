// The ranking download body: JSON whose text is pure ASCII and survives the game's reading rule.
#pragma once
#include <string>
#include <vector>

#include "server/ranking/ranking_entry.h"

namespace aranea::ranking_server {

// {"ranking":[{"name":..,"p1":..,"c1":..,...,"p5":..,"c5":..,"avatar":..},...]} in the given order.
// Every non-ASCII character is written as \uXXXX (surrogate pairs past U+FFFF). The game replaces
// backslash escapes in the whole body before it parses the JSON, so a quote or a backslash in a
// name is written with one more escape level ("\\\"", "\\\\"): after that replacement the text is
// exactly the JSON of the true names, and before it, the text is still valid JSON.
std::string write_ranking_document(const std::vector<Entry>& entries);

// Appends name as a JSON string literal (with the quotes) under the rule above.
void append_name_literal(std::string& out, const std::string& name);

}  // namespace aranea::ranking_server
