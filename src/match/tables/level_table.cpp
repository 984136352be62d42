/*
 * Reads semicolon-separated text into fixed-size position lists. each_row splits the lines and
 * passes on those with the wanted key, put checks for room, and numbers converts the fields. A row
 * is counted only once it has parsed completely, so a bad one is logged and skipped while the rest
 * still load.
 */
#include "match/tables/level_table.h"

#include <string>
#include <vector>

#include "match/tables/table_number.h"
#include "platform/core/log.h"

namespace aranea::match {
namespace {

constexpr std::string_view kWhere = "level table";

// Calls row(line_number, fields) for every line whose field 0 is the key.
template <class Row>
void each_row(std::string_view text, std::string_view key, Row row) {
    // The fields are views into text, and the vector is reused for each line, so a row callback
    // must copy what it wants to keep.
    std::vector<std::string_view> fields;
    // Editors that save with a byte-order mark would otherwise hide the first row's key.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    std::size_t line_no = 0, start = 0;
    // The test allows start to equal the size, so a final newline yields one more, empty line. It
    // splits into a single empty field, which keeps fields[0] valid below.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++line_no;
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fields.clear();
        std::size_t f = 0;
        for (;;) {
            const std::size_t semi = line.find(';', f);
            // Empty fields are kept so that positions do not shift: "1;cofre;;4" gives four
            // fields, the third empty.
            if (semi == std::string_view::npos) {
                fields.push_back(line.substr(f));
                break;
            }
            fields.push_back(line.substr(f, semi - f));
            f = semi + 1;
        }
        // The comparison is exact, so a key with a space beside it does not match.
        if (fields[0] == key) row(line_no, fields);
        if (end == text.size()) break;
    }
}

struct Context {
    std::string_view table;
    std::string_view key;
    void warn(std::size_t line, const std::string& what) const {
        core::log_warning(kWhere, std::string(table) + ", zone " + std::string(key) + ", line " +
                                      std::to_string(line) + ": " + what + "; row skipped");
    }
};

// Parses fields [first, first+N) into out; warns and fails on the first bad field.
template <std::size_t N>
bool numbers(const Context& ctx, std::size_t line, const std::vector<std::string_view>& fields,
             std::size_t first, float (&out)[N]) {
    // The message reads fields[1], so callers must have checked for at least two fields. With
    // first at 2 and three numbers wanted, a row needs 5 fields.
    if (fields.size() < first + N) {
        ctx.warn(line, "'" + std::string(fields[1]) + "' row has " + std::to_string(fields.size()) +
                           " fields, needs " + std::to_string(first + N));
        return false;
    }
    for (std::size_t k = 0; k < N; ++k) {
        auto v = parse_table_number(fields[first + k]);
        if (!v) {
            ctx.warn(line, "field " + std::to_string(first + k) + " '" +
                               std::string(fields[first + k].substr(0, 32)) + "' is not a number");
            return false;
        }
        out[k] = *v;
    }
    return true;
}

template <class Vec, std::size_t Cap>
void put(const Context& ctx, std::size_t line, const std::vector<std::string_view>& fields,
         std::size_t first, std::array<Vec, Cap>& list, int& count, std::string_view list_name) {
    constexpr std::size_t n = std::size_t(Vec::length());
    // A full list keeps its earlier rows; later ones are reported and dropped.
    if (count >= int(Cap)) {
        ctx.warn(line, "more than " + std::to_string(Cap) + " '" + std::string(fields[1]) + "' rows (" +
                           std::string(list_name) + " is full)");
        return;
    }
    // Values are parsed into a temporary first, so a row that fails halfway leaves both the list
    // and its count untouched.
    float v[n];
    if (!numbers(ctx, line, fields, first, v)) return;
    for (std::size_t k = 0; k < n; ++k) list[std::size_t(count)][int(k)] = v[k];
    ++count;
}

}  // namespace

LevelTable leertablas(std::string_view text, std::string_view key, std::string_view table_name) {
    LevelTable t;
    const Context ctx{table_name, key};
    each_row(text, key, [&](std::size_t line, const std::vector<std::string_view>& fields) {
        if (fields.size() < 2) return;  // no kind: not a director's row
        const std::string_view kind = fields[1];
        // The coordinates follow the kind directly, from field 2. Rows of a kind not named here
        // are ignored without a warning.
        if (kind == "piso") put(ctx, line, fields, 2, t.lev_pisos, t.num_pisos, "lev_pisos");
        else if (kind == "botiquin") put(ctx, line, fields, 2, t.pos_botiquin, t.num_botiquin, "pos_botiquin");
        else if (kind == "esquele") put(ctx, line, fields, 2, t.pos_esqueleto, t.num_esqueleto, "pos_esqueleto");
        else if (kind == "cofre") put(ctx, line, fields, 2, t.pos_cofre, t.num_cofre, "pos_cofre");
        else if (kind == "mapa") put(ctx, line, fields, 2, t.pos_mapa, t.num_mapa, "pos_mapa");
    });
    return t;
}

SpiderPositions posiciones(std::string_view text, std::string_view key, std::string_view spider_name,
                           std::string_view table_name) {
    SpiderPositions s;
    const Context ctx{table_name, key};
    each_row(text, key, [&](std::size_t line, const std::vector<std::string_view>& fields) {
        if (fields.size() < 2 || fields[1] != spider_name) return;
        // Spider rows have one more field before the coordinates, which is not read here: in
        // "1;name;x;10;0;20" the numbers start at field 3.
        put(ctx, line, fields, 3, s.pos_arana, s.num_arana, "pos_arana");
    });
    return s;
}

}  // namespace aranea::match
