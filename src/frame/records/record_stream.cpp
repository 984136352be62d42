/*
 * Turns a score record into a self-describing byte stream and back. encode_record appends the
 * parts in a fixed order; decode_record walks them through a Cursor and stops at the first thing
 * that does not fit, with a reason and a byte offset. Both sides have to change together, since
 * the reader expects the field order the writer uses. Names stay views into the input while
 * decoding, and just the two integers leave it.
 */
#include "frame/records/record_stream.h"

#include <cstring>
#include <optional>
#include <vector>

namespace aranea::frame {
namespace {

// Record kinds of the stream that a score file may hold.
constexpr std::uint8_t kHeader = 0;
constexpr std::uint8_t kClassWithTypes = 5;
constexpr std::uint8_t kEnd = 11;
constexpr std::uint8_t kLibrary = 12;

// Member kinds: only plain values are expected in a score record.
constexpr std::uint8_t kPrimitiveMember = 0;
constexpr std::uint8_t kInt32 = 8;

// A class with more members than this is not ours; the bound also keeps a damaged count from
// turning into a huge allocation.
constexpr std::uint32_t kMaxMembers = 256;

void put_u8(std::string& out, std::uint8_t v) { out.push_back(char(v)); }

// Shifting an unsigned copy gives the same byte pattern for negative values. 300 is 0x12C and goes
// out as 2C 01 00 00; -1 goes out as four FF bytes.
void put_i32(std::string& out, std::int32_t v) {
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFF));
}

// The length goes first, seven bits per byte, with 0x80 set while more follow. A length of 200
// gives C8 01: 200 & 0x7F is 0x48, plus 0x80, then the remaining 1. The loop tests at its end, so
// an empty string still writes one 0 byte.
void put_string(std::string& out, std::string_view s) {
    auto n = std::uint32_t(s.size());
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n != 0) b |= 0x80;
        out.push_back(char(b));
    } while (n != 0);
    out.append(s);
}

// Bounds-checked cursor; every read reports failure instead of passing the end.
class Cursor {
public:
    explicit Cursor(std::string_view b) : b_(b) {}
    std::size_t offset() const { return pos_; }
    // Reads check before they advance, so pos_ never passes the size and this subtraction cannot
    // wrap.
    std::size_t left() const { return b_.size() - pos_; }
    bool at_end() const { return pos_ == b_.size(); }

    bool u8(std::uint8_t& v) {
        if (left() < 1) return false;
        v = std::uint8_t(b_[pos_++]);
        return true;
    }
    bool i32(std::int32_t& v) {
        if (left() < 4) return false;
        std::uint32_t u = 0;
        // The inner cast stops a char of 0x80 or more from sign-extending over the higher bytes.
        // 2C 01 00 00 gives 44 + 1 * 256 = 300.
        for (int i = 0; i < 4; ++i) u |= std::uint32_t(std::uint8_t(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        v = std::int32_t(u);
        return true;
    }
    // Comparing n with left(), not pos_ + n with the size, keeps a huge n from overflowing the
    // sum.
    bool skip(std::size_t n) {
        if (left() < n) return false;
        pos_ += n;
        return true;
    }
    // Length in 7-bit groups, low group first, at most five bytes for a 31-bit length.
    bool string(std::string_view& s, std::string& why) {
        std::uint32_t n = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b;
            if (!u8(b)) { why = "truncated string length"; return false; }
            // The fifth byte lands at bit 28, so just its low three bits fit a 31-bit length. The
            // mask also refuses a continuation bit here, which is what ends the loop after five
            // bytes.
            if (i == 4 && (b & 0xF8) != 0) { why = "string length out of range"; return false; }
            n |= std::uint32_t(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        if (n > left()) { why = "string longer than the stream"; return false; }
        s = b_.substr(pos_, n);
        pos_ += n;
        return true;
    }
private:
    std::string_view b_;
    std::size_t pos_ = 0;
};

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = std::uint8_t(s[i]);
        // The lead byte tells how many bytes must follow; -1 marks one that cannot lead. For C3
        // B1, 0xC3 >> 5 is 6, so one follows, B1 has the top bits 10, and i moves on by 2.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // C0 and C1 would spell an ASCII character in two bytes and are refused; the last test
        // catches a sequence cut off by the end of s.
        if (extra < 0 || (extra == 1 && c < 0xC2) || i + std::size_t(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((std::uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// Size in bytes of a plain value of the given kind; nullopt for kinds whose size is not
// fixed or that are not plain values.
std::optional<std::size_t> fixed_size(std::uint8_t kind) {
    switch (kind) {
        case 1: case 2: case 10: return 1;          // boolean, byte, signed byte
        case 7: case 14: return 2;                  // 16-bit integers
        case 8: case 11: case 15: return 4;         // 32-bit integers, single
        case 6: case 9: case 12: case 13: case 16:  // double, 64-bit integers, time span, date
            return 8;
        default: return std::nullopt;
    }
}

struct Member {
    std::string_view name;
    std::uint8_t kind = 0;
};

// The offset is where the cursor stands after the last successful read, so a wrong first byte is
// reported at byte 1.
core::Result<DatosAGuardar> fail_at(const Cursor& c, const std::string& why) {
    return core::Result<DatosAGuardar>::fail(why + " at byte " + std::to_string(c.offset()));
}

}  // namespace

std::string encode_record(std::int32_t puntuacionMaxima, std::int32_t cantidadtrofeos,
                          std::string_view library_name) {
    // Each id is written twice: the root id in the header and the class record, the library id in
    // the library and the class record. decode_record refuses the stream when either pair
    // disagrees.
    constexpr std::int32_t root_id = 1, library_id = 2;
    std::string out;
    out.reserve(64 + library_name.size());
    put_u8(out, kHeader);
    put_i32(out, root_id);
    put_i32(out, -1);  // no header objects
    put_i32(out, 1);   // major version
    put_i32(out, 0);   // minor version

    put_u8(out, kLibrary);
    put_i32(out, library_id);
    put_string(out, library_name);

    put_u8(out, kClassWithTypes);
    put_i32(out, root_id);
    put_string(out, kRecordClassName);
    put_i32(out, 2);
    put_string(out, kMemberBest);
    put_string(out, kMemberTrophies);
    // Grouped by property, not by member: both member kinds, then both value types, as
    // decode_record reads them.
    put_u8(out, kPrimitiveMember);
    put_u8(out, kPrimitiveMember);
    put_u8(out, kInt32);
    put_u8(out, kInt32);
    put_i32(out, library_id);

    put_i32(out, puntuacionMaxima);
    put_i32(out, cantidadtrofeos);
    put_u8(out, kEnd);
    return out;
}

core::Result<DatosAGuardar> decode_record(std::string_view bytes) {
    Cursor c(bytes);
    std::string why;
    if (bytes.empty()) return core::Result<DatosAGuardar>::fail("empty stream");

    std::uint8_t kind;
    std::int32_t root_id, header_id, major, minor;
    if (!c.u8(kind) || kind != kHeader) return fail_at(c, "not a record stream (no header)");
    if (!c.i32(root_id) || !c.i32(header_id) || !c.i32(major) || !c.i32(minor))
        return fail_at(c, "truncated header");
    if (major != 1 || minor != 0)
        return fail_at(c, "unknown stream version " + std::to_string(major) + "." + std::to_string(minor));

    // The class record must name an id already in this list, so its library has to come before it
    // in the stream.
    std::vector<std::int32_t> libraries;
    bool have_class = false;
    std::optional<std::int32_t> best, trophies;

    for (;;) {
        if (!c.u8(kind)) return fail_at(c, "truncated stream (no end record)");
        // The one way out of the loop without a failure; a file cut exactly between two records
        // therefore fails on the read above.
        if (kind == kEnd) break;
        if (kind == kLibrary) {
            std::int32_t id;
            std::string_view name;
            if (!c.i32(id)) return fail_at(c, "truncated library record");
            if (!c.string(name, why)) return fail_at(c, why + " in library record");
            if (!valid_utf8(name)) return fail_at(c, "library name is not UTF-8");
            for (auto l : libraries)
                if (l == id) return fail_at(c, "library id " + std::to_string(id) + " declared twice");
            libraries.push_back(id);
            continue;
        }
        if (kind != kClassWithTypes)
            return fail_at(c, "unexpected record kind " + std::to_string(kind));
        if (have_class) return fail_at(c, "more than one object in the stream");
        have_class = true;

        std::int32_t object_id, count, library_id;
        std::string_view class_name;
        if (!c.i32(object_id)) return fail_at(c, "truncated class record");
        if (object_id != root_id)
            return fail_at(c, "object id " + std::to_string(object_id) + " is not the root id " +
                                  std::to_string(root_id));
        if (!c.string(class_name, why)) return fail_at(c, why + " in class name");
        if (class_name != kRecordClassName)
            return fail_at(c, "foreign class '" + std::string(class_name.substr(0, 64)) + "'");
        if (!c.i32(count)) return fail_at(c, "truncated member count");
        // Each member takes at least a name length, a kind and an info byte.
        if (count < 0 || std::uint32_t(count) > kMaxMembers || std::size_t(count) * 3 > c.left())
            return fail_at(c, "implausible member count " + std::to_string(count));

        // The count is at most 256 here and 3 bytes per member are known to be left, so a count of
        // 2 needed at least 6.
        std::vector<Member> members(static_cast<std::size_t>(count));
        for (auto& m : members) {
            if (!c.string(m.name, why)) return fail_at(c, why + " in member name");
            // Stops at m itself, since later entries have no name yet. Without this check a
            // repeated score member would be read twice and the last value would win.
            for (const auto& other : members) {
                if (&other == &m) break;
                if (other.name == m.name)
                    return fail_at(c, "member '" + std::string(m.name) + "' declared twice");
            }
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            std::uint8_t binary_kind;
            if (!c.u8(binary_kind)) return fail_at(c, "truncated member kinds");
            if (binary_kind != kPrimitiveMember)
                return fail_at(c, "member '" + std::string(members[i].name) + "' is not a plain value");
        }
        for (auto& m : members) {
            if (!c.u8(m.kind)) return fail_at(c, "truncated member types");
            // Refusing types without a fixed size here lets the value loop below dereference
            // fixed_size without a test.
            if (!fixed_size(m.kind))
                return fail_at(c, "member '" + std::string(m.name) + "' has unsupported type " +
                                      std::to_string(m.kind));
        }
        if (!c.i32(library_id)) return fail_at(c, "truncated class record");
        bool known = false;
        for (auto l : libraries) known = known || l == library_id;
        if (!known) return fail_at(c, "class refers to undeclared library " + std::to_string(library_id));

        // Values carry no names and follow in declaration order, so an unwanted one must be
        // skipped by its exact size or the next would be read from the wrong place.
        for (const auto& m : members) {
            const bool wanted = m.name == kMemberBest || m.name == kMemberTrophies;
            if (wanted && m.kind != kInt32)
                return fail_at(c, "member '" + std::string(m.name) + "' is not a 32-bit integer");
            if (wanted) {
                std::int32_t v;
                if (!c.i32(v)) return fail_at(c, "truncated member values");
                (m.name == kMemberBest ? best : trophies) = v;
            } else if (!c.skip(*fixed_size(m.kind))) {
                return fail_at(c, "truncated member values");
            }
        }
        if (!best || !trophies) return fail_at(c, "class lacks a score member");
    }
    // A header followed directly by an end record gets this far; the check keeps the empty best
    // and trophies from being dereferenced.
    if (!have_class) return fail_at(c, "stream holds no record");
    // A complete record is the record: a stray NUL or newline after it (an editor, a copy tool)
    // must not cost the player the best it holds.
    return DatosAGuardar{*best, *trophies};
}

}  // namespace aranea::frame
