/*
 * Builds the download body by appending to one caller-owned string, in the order the entries come.
 * write_ranking_document writes the fixed JSON skeleton and the numbers, and hands names to
 * append_name_literal, which decodes UTF-8 by hand and re-emits it as ASCII escapes. No state is
 * kept between calls.
 */
#include "server/ranking/ranking_document.h"

#include <charconv>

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
            else if (b < 0x20 || b == 0x7F) {         // never stored; written so it reads back escaped
                out += "\\\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else out += static_cast<char>(b);
            ++i;
            continue;
        }
        int len = sequence_length(b);
        // A stray or cut-off sequence keeps this replacement character and advances one byte, so
        // the loop always ends.
        uint32_t cp = 0xFFFD;
        if (len > 1 && i + len <= name.size()) {
            // The mask strips the length bits of the lead byte: C3 B1 gives 3, then (3 << 6) |
            // 0x31 = 0xF1.
            cp = b & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        } else len = 1;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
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

std::string write_ranking_document(const std::vector<Entry>& entries) {
    std::string out;
    // Only a size estimate to avoid regrowth; longer names still fit.
    out.reserve(32 + entries.size() * 110);
    out += "{\"ranking\":[";
    bool first = true;
    for (const Entry& e : entries) {
        if (!first) out += ',';
        first = false;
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
    out += "]}";
    return out;
}

}  // namespace aranea::ranking_server
