#include "server/ranking/ranking_document.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <string_view>
#include <array>

namespace aranea::ranking_server {
namespace {

const char kHex[] = "0123456789ABCDEF";

void append_u16(std::string& out, uint32_t unit) {
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// The longest int64_t takes 20 characters with its sign, so 24 bytes always fit and the to_chars
// error needs no check.
void append_int(std::string& out, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Length of the UTF-8 sequence led by b (1 for a stray byte, which is then replaced).
int sequence_length(unsigned char b) {
    if (b >= 0xF0) return 4;
    if (b >= 0xE0) return 3;
    if (b >= 0xC0) return 2;
    return 1;
}

}  // namespace

void append_name_literal(std::string& out, const std::string& name) {
    out += '"';
    size_t i = 0;
    while (i < name.size()) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            if (b == '"') out += "\\\\\\\"";          // \\\" : reads back as \" , the JSON quote escape
            else if (b == '\\') out += "\\\\\\\\";    // \\\\ : reads back as \\ , the JSON backslash
            else if (b == '<' || b == '>' || b == '&') append_u16(out, b);   // never markup, wherever it lands
            else if (b < 0x20 || b == 0x7F) {         // never stored; written so it reads back escaped
                out += "\\\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else out += static_cast<char>(b);
            ++i;
            continue;
        }
        int len = sequence_length(b);
        uint32_t cp = 0xFFFD;
        if (len > 1 && i + len <= name.size()) {
            cp = b & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        } else len = 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            append_u16(out, 0xD800 + (cp >> 10));
            append_u16(out, 0xDC00 + (cp & 0x3FF));
        } else {
            append_u16(out, cp);
        }
        i += static_cast<size_t>(len);
    }
    out += '"';
}

namespace {

void append_entry(std::string& out, const Entry& e) {
    out += "{\"name\":";
    append_name_literal(out, e.name);
    for (int z = 0; z < kZones; ++z) {
        out += ",\"p";
        out += static_cast<char>('1' + z);
        out += "\":";
        append_int(out, e.points[z]);
        out += ",\"c";
        out += static_cast<char>('1' + z);
        out += "\":";
        append_int(out, e.trophies[z]);
    }
    out += ",\"avatar\":";
    append_int(out, e.avatar);
    out += '}';
}

constexpr std::string_view kHead = "{\"ranking\":[";
constexpr std::string_view kTail = "]}";

}  // namespace

std::string write_ranking_document(const std::vector<Entry>& entries) {
    std::string out;
    out.reserve(32 + entries.size() * 110);
    out += kHead;
    bool first = true;
    for (const Entry& e : entries) {
        if (!first) out += ',';
        first = false;
        append_entry(out, e);
    }
    out += kTail;
    return out;
}

std::string write_capped_document(const std::vector<Entry>& entries, const DocumentCap& cap, size_t* rows_out) {
    // The common case costs nothing more: everything fits.
    const size_t row_limit = std::max<size_t>(1, cap.max_rows);
    if (entries.size() <= row_limit) {
        std::string all = write_ranking_document(entries);
        if (all.size() <= cap.max_bytes) {
            if (rows_out) *rows_out = entries.size();
            return all;
        }
    }
    const size_t n = entries.size();
    std::array<std::vector<uint32_t>, kZones> order;
    for (int z = 0; z < kZones; ++z) {
        auto& o = order[z];
        o.resize(n);
        std::iota(o.begin(), o.end(), 0u);
        // Only the part that can be chosen needs sorting.
        const size_t head = std::min(n, row_limit);
        std::partial_sort(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(head), o.end(), [&](uint32_t a, uint32_t b) {
            const Entry& x = entries[a];
            const Entry& y = entries[b];
            if (x.points[z] != y.points[z]) return x.points[z] > y.points[z];
            if (x.trophies[z] != y.trophies[z]) return x.trophies[z] > y.trophies[z];
            return a < b;
        });
        o.resize(head);
    }
    std::vector<char> chosen(n, 0);
    std::vector<uint32_t> picked;
    std::vector<std::string> text(n);
    size_t bytes = kHead.size() + kTail.size();
    bool full = false;
    for (size_t rank = 0; rank < std::min(n, row_limit) && !full; ++rank)
        for (int z = 0; z < kZones && !full; ++z) {
            uint32_t i = order[z][rank];
            if (chosen[i]) continue;
            append_entry(text[i], entries[i]);
            const size_t cost = text[i].size() + (picked.empty() ? 0 : 1);
            if (bytes + cost > cap.max_bytes || picked.size() >= row_limit) {
                full = true;
                break;
            }
            bytes += cost;
            chosen[i] = 1;
            picked.push_back(i);
        }
    std::sort(picked.begin(), picked.end());
    std::string out;
    out.reserve(bytes);
    out += kHead;
    for (size_t k = 0; k < picked.size(); ++k) {
        if (k) out += ',';
        out += text[picked[k]];
    }
    out += kTail;
    if (rows_out) *rows_out = picked.size();
    return out;
}

}  // namespace aranea::ranking_server
