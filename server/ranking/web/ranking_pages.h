// The HTML of the ranking pages, rendered on the server; names are always written as text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "server/ranking/web/ranking_board.h"

namespace aranea::ranking_server::web {

struct BoardPage {
    int view = 0;                      // 0..4 zones 1..5, kTrophyView
    int page = 1;                      // 1..board.pages(view)
    std::optional<uint32_t> marked;    // entry whose row is marked (a search's answer)
    std::string query;                 // the search as typed, shown back in the field
    std::string note;                  // one line above the table (plain text), or empty
};

// Address of a view's first page: "/zone/N" or "/trophies".
std::string view_path(int view);
// Address of a player's permalink.
std::string player_path(const std::string& name);

// style is the stylesheet's address (versioned so a new look is fetched at once).
std::string render_board(const RankingBoard& board, const BoardPage& page, const std::string& style);
// A player's points, trophies and place in every zone and on the trophy count.
std::string render_player(const RankingBoard& board, uint32_t entry, const std::string& style);
// A page with a heading and one line of text, for errors.
std::string render_message(const std::string& heading, const std::string& text, const std::string& style);

}  // namespace aranea::ranking_server::web
