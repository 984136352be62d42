// Reading a ranking download body: backslash escapes replaced first, then the JSON document.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ranking/ranking_row.h"

namespace aranea::ranking {

// The entries read from one body. Reading stops at the first entry that is not a complete
// ranking entry; the entries before it are kept, in order, with their positions as ids.
struct RankingDocument {
    std::vector<RankingRow> rows;
    bool complete = false;  // the body was a ranking document and every entry read
    std::string why;        // where and why reading stopped, when !complete
};

// What the menu reads of a download at most: of a larger body the first bytes only (the rows
// whole within them are kept), rows past the count are not kept (reading stops there, as at a
// damaged entry). Ten thousand players take about 1.2 MB and that many rows.
inline constexpr size_t kMaxRankingBytes = 8u << 20;
inline constexpr size_t kMaxRankingRows = 50000;

// body: the download body as received. Never throws; a body that is not JSON or has no "ranking"
// array gives no rows; one cut short (past max_bytes, or a transfer cut) gives the entries whole
// before the cut. Integers may be JSON numbers or strings of decimal digits.
RankingDocument read_ranking_document(std::string_view body, size_t max_rows = kMaxRankingRows,
                                      size_t max_bytes = kMaxRankingBytes);

}  // namespace aranea::ranking
