#include "platform/http/encoding.h"

#include <cstdint>

namespace aranea::http {
namespace {

const char kHex[] = "0123456789ABCDEF";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits of a \u escape starting at body[at] (the backslash); -1 when it is not one.
long unit_at(std::string_view body, size_t at) {
    // The length check comes first, so at may equal body.size(), as happens when a high surrogate
    // ends the body.
    if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return -1;
    long v = 0;
    for (size_t k = at + 2; k < at + 6; ++k) {
        int h = hex_value(body[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Picks one to four bytes by the size of cp. For example 0x20AC takes the three-byte branch and
// gives E2 82 AC. Surrogate values must be filtered out by the caller.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string percent_encode(std::string_view utf8) {
    std::string out;
    // Three output bytes per input byte is the worst case, so the string does not grow again.
    out.reserve(utf8.size() * 3);
    // The bytes must be unsigned: 0xC3 then shifts to 12 and gives "%C3", while a negative char
    // would index outside kHex.
    for (unsigned char c : utf8) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string unescape_backslashes(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    size_t i = 0;
    while (i < body.size()) {
        char c = body[i];
        if (c != '\\' || i + 1 == body.size()) {
            out += c;
            ++i;
            continue;
        }
        unsigned char next = static_cast<unsigned char>(body[i + 1]);
        if (next == 'u') {
            long unit = unit_at(body, i);
            if (unit < 0) {               // not four hex digits: left for the JSON reader
                out += "\\u";
                // Only the two characters just written are skipped; what follows is read as
                // ordinary text.
                i += 2;
                continue;
            }
            i += 6;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                long low = unit_at(body, i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Each half supplies ten bits. For D83D and DE00 that is 0x10000 + (0x3D <<
                    // 10) + 0x200 = 0x1F600.
                    append_utf8(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                         (static_cast<uint32_t>(low) - 0xDC00));
                    i += 6;
                } else {
                    append_utf8(out, 0xFFFD);
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                append_utf8(out, 0xFFFD);
            } else {
                append_utf8(out, static_cast<uint32_t>(unit));
            }
            continue;
        }
        // Both characters are consumed together, so an escaped backslash cannot begin another
        // escape: two backslashes and an n give one backslash and a plain n.
        i += 2;
        switch (next) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default:
                // Another letter is no escape of ours: both characters stay for the JSON reader.
                if (ascii_letter(next)) out += '\\';
                out += static_cast<char>(next);
        }
    }
    return out;
}

}  // namespace aranea::http
