// The ranking download body: JSON whose text is pure ASCII and survives the game's reading rule.
#pragma once
#include <cstddef>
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

// What a served document holds at most: below what the game reads (50,000 rows, 8 MB), so no
// flood of names can push it past that.
struct DocumentCap {
    size_t max_rows = 20000;          // rows
    size_t max_bytes = 6u << 20;      // bytes of the plain document
};

// The same document holding only the best rows when entries exceed cap: zone by zone in turn,
// each zone's next best (score, then trophies, then the earlier name) joins until a limit is
// reached, so every zone keeps its top. Chosen rows keep registration order. rows_out: how many.
std::string write_capped_document(const std::vector<Entry>& entries, const DocumentCap& cap,
                                  size_t* rows_out = nullptr);

// Appends name as a JSON string literal (with the quotes) under the rule above.
void append_name_literal(std::string& out, const std::string& name);

}  // namespace aranea::ranking_server
