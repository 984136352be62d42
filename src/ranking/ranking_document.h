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

// body: the whole download body as received. Never throws; a body that is not JSON, or has no
// "ranking" array, gives no rows. Integers may be JSON numbers or strings of decimal digits.
RankingDocument read_ranking_document(std::string_view body);

}  // namespace aranea::ranking
