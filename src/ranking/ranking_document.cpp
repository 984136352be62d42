#include "ranking/ranking_document.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/http/encoding.h"

namespace aranea::ranking {
namespace {

using nlohmann::json;

std::optional<int64_t> read_integer(const json& v) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        return int64_t(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 12.0 reads as 12 and 12.5 is refused. The 9.0e18 bound lies below 2^63 (about 9.22e18),
        // so the cast cannot overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18) return int64_t(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if (s.empty()) return std::nullopt;
        // Only an optional minus and digits pass: "-7" and "007" are read, while "-", "+5", " 5"
        // and "1e3" give nothing.
        size_t start = s[0] == '-' ? 1 : 0;
        if (start == s.size()) return std::nullopt;
        for (size_t i = start; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
        int64_t out = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // A run of digits too long for 64 bits ends here, since from_chars reports it in ec.
        if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// One entry, or the reason it is not one.
std::optional<RankingRow> read_entry(const json& e, int64_t position, std::string& why) {
    if (!e.is_object()) {
        why = "entry " + std::to_string(position) + " is not an object";
        return std::nullopt;
    }
    RankingRow row;
    row.id = position;
    auto name = e.find("name");
    if (name == e.end() || !name->is_string()) {
        why = "entry " + std::to_string(position) + " has no text \"name\"";
        return std::nullopt;
    }
    row.name = name->get<std::string>();
    // A missing key and an unreadable value fail alike, and why names the first such key.
    auto number = [&](const std::string& key, int64_t& out) {
        auto it = e.find(key);
        std::optional<int64_t> v = it == e.end() ? std::nullopt : read_integer(*it);
        if (!v) {
            why = "entry " + std::to_string(position) + " has no integer \"" + key + "\"";
            return false;
        }
        out = *v;
        return true;
    };
    // Keys count from 1 and the arrays from 0: "p3" and "c3" fill points[2] and trophies[2].
    for (int z = 0; z < kZones; ++z) {
        if (!number("p" + std::to_string(z + 1), row.points[size_t(z)])) return std::nullopt;
        if (!number("c" + std::to_string(z + 1), row.trophies[size_t(z)])) return std::nullopt;
    }
    if (!number("avatar", row.avatar)) return std::nullopt;
    return row;
}

size_t skip_space(std::string_view t, size_t at) {
    while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\r' || t[at] == '\t')) ++at;
    return at;
}

// One past the JSON value starting at t[at], or npos when it does not end in t. Strings and
// nesting are followed; the parser judges the rest.
size_t value_end(std::string_view t, size_t at) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = at; i < t.size(); ++i) {
        char c = t[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') {
                in_string = false;
                if (depth == 0) return i + 1;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth <= 0) return depth == 0 ? i + 1 : i;
        } else if (depth == 0 && (c == ',' || c == ' ')) {
            return i;
        }
    }
    return std::string::npos;
}

// The entries of a document cut short (or damaged further on), read one by one from the start
// until the first that is not whole.
void read_leading_entries(std::string_view t, size_t max_rows, RankingDocument& doc) {
    size_t at = skip_space(t, 0);
    if (at >= t.size() || t[at] != '{') return;
    at = skip_space(t, at + 1);
    size_t key_end = value_end(t, at);
    if (key_end == std::string::npos || json::parse(t.substr(at, key_end - at), nullptr, false) != "ranking") return;
    at = skip_space(t, key_end);
    if (at >= t.size() || t[at] != ':') return;
    at = skip_space(t, at + 1);
    if (at >= t.size() || t[at] != '[') return;
    at = skip_space(t, at + 1);
    std::string why;
    while (at < t.size() && t[at] == '{' && doc.rows.size() < max_rows) {
        size_t end = value_end(t, at);
        if (end == std::string::npos) return;
        json e = json::parse(t.substr(at, end - at), nullptr, false);
        if (e.is_discarded()) return;
        auto row = read_entry(e, static_cast<int64_t>(doc.rows.size()), why);
        if (!row) return;
        doc.rows.push_back(std::move(*row));
        at = skip_space(t, end);
        if (at < t.size() && t[at] == ',') at = skip_space(t, at + 1);
    }
}

}  // namespace

RankingDocument read_ranking_document(std::string_view body, size_t max_rows, size_t max_bytes) {
    RankingDocument doc;
    // A body past the cap is read that far: the first rows it holds are shown, never none.
    const bool cut = body.size() > max_bytes;
    const std::string text = http::unescape_backslashes(cut ? body.substr(0, max_bytes) : body);
    json j = cut ? json(nullptr) : json::parse(text, nullptr, false);
    if (cut || j.is_discarded()) {
        read_leading_entries(text, max_rows, doc);
        if (cut)
            doc.why = "the body holds " + std::to_string(body.size()) + " bytes, more than the " +
                      std::to_string(max_bytes) + " read; the first " + std::to_string(doc.rows.size()) + " entries kept";
        else
            doc.why = doc.rows.empty() ? "the body is not JSON"
                                       : "the body ends early; the first " + std::to_string(doc.rows.size()) + " entries kept";
        return doc;
    }
    if (!j.is_object()) {
        doc.why = "the body is not a JSON object";
        return doc;
    }
    auto list = j.find("ranking");
    if (list == j.end() || !list->is_array()) {
        doc.why = "the body has no \"ranking\" array";
        return doc;
    }
    int64_t position = 0;
    for (const json& e : *list) {
        if (doc.rows.size() >= max_rows) {
            doc.why = "more than " + std::to_string(max_rows) + " entries; the first ones kept";
            return doc;
        }
        auto row = read_entry(e, position, doc.why);
        if (!row) return doc;
        doc.rows.push_back(std::move(*row));
        ++position;
    }
    doc.complete = true;
    return doc;
}

}  // namespace aranea::ranking
