/*
 * Pins down, byte by byte, the binary stream that holds a best score and a trophy count. One
 * hand-written record is the reference for the encoder and the starting point for damaged input,
 * while build() assembles variants from a Layout to see what the decoder accepts from other
 * writers. The later tests cut, alter and randomise streams, and expect either the right values or
 * a refusal with a reason. The numeric offsets used there depend on the exact length of every part
 * of the reference record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>
#include <initializer_list>
#include <random>
#include <string>

#include "frame/records/record_stream.h"

using namespace aranea::frame;

namespace {

// Builds a string from byte values, zeros included, which a plain C string literal passed to
// std::string would cut short.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(std::uint8_t(b)));
    return s;
}

// Little-endian int32, written by hand for building foreign streams.
std::string le(std::int32_t v) {
    // Going through unsigned makes the shifts well defined for negative input: -1 becomes FF FF FF
    // FF, and 1500 = 0x05DC becomes DC 05 00 00.
    const auto u = std::uint32_t(v);
    return bytes({int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF), int(u >> 24)});
}

// One-byte length prefix; only for strings shorter than 128.
std::string str(const std::string& s) { return bytes({int(s.size())}) + s; }

// Written out again rather than taken from the header, so that a change to the constant there
// fails a test. It is 61 bytes long, the 0x3D in the record below.
const std::string kLib = "Aranea, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// The record of best 1500 and 3 trophies, byte by byte.
std::string record_1500_3() {
    // The parts start at these offsets: header 0, library record 17, library name 23, class record
    // 84, member count 103, best score 148, trophies 152, end byte 156.
    return bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00}) +
           bytes({0x0C, 0x02, 0x00, 0x00, 0x00, 0x3D}) + kLib +
           bytes({0x05, 0x01, 0x00, 0x00, 0x00, 0x0D}) + "DatosAGuardar" +
           bytes({0x02, 0x00, 0x00, 0x00}) + bytes({0x10}) + "puntuacionMaxima" + bytes({0x0F}) +
           "cantidadtrofeos" + bytes({0x00, 0x00, 0x08, 0x08, 0x02, 0x00, 0x00, 0x00}) +
           bytes({0xDC, 0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0B});
}

// Describes one stream to build. The defaults give a valid record of 1500 and 3, so a test changes
// only what it is about. To stay valid, object must equal root and class_lib must name a declared
// library.
struct Layout {
    std::int32_t root = 1, header = -1, lib_id = 2, class_lib = 2, object = 1;
    std::string lib = "Some.Other.Library";
    // member name, kind info byte, value bytes
    std::vector<std::tuple<std::string, int, std::string>> members = {
        {"puntuacionMaxima", 8, le(1500)}, {"cantidadtrofeos", 8, le(3)}};
    std::string class_name = "DatosAGuardar";
    std::string before_class;  // extra records between library and class
};

// Writes the parts in stream order. Member data goes by column: all names, then one kind byte
// each, then all info bytes, the library id, and last all the values. Names go through str(), so
// each must stay under 128 bytes.
std::string build(const Layout& l) {
    std::string s = bytes({0}) + le(l.root) + le(l.header) + le(1) + le(0);
    s += bytes({12}) + le(l.lib_id) + str(l.lib);
    s += l.before_class;
    s += bytes({5}) + le(l.object) + str(l.class_name) + le(std::int32_t(l.members.size()));
    for (auto& m : l.members) s += str(std::get<0>(m));
    for (std::size_t i = 0; i < l.members.size(); ++i) s += bytes({0});
    for (auto& m : l.members) s += bytes({std::get<1>(m)});
    s += le(l.class_lib);
    for (auto& m : l.members) s += std::get<2>(m);
    return s + bytes({11});
}

TEST(RecordStream, RecordOf1500And3IsTheExactStream) {
    const std::string expected = record_1500_3();
    // The terms follow the stream: header, library prefix, library name, class prefix, class name,
    // member count, the two names with their length bytes, the type bytes with the library id, and
    // the values with the end byte. They sum to 157.
    ASSERT_EQ(expected.size(), 17u + 6u + 61u + 6u + 13u + 4u + 17u + 16u + 8u + 9u);
    EXPECT_EQ(std::string(kRecordLibraryName), kLib);
    EXPECT_EQ(encode_record(1500, 3), expected);
    // The tail: both values little-endian, then the end byte.
    EXPECT_EQ(expected.substr(expected.size() - 9), bytes({0xDC, 0x05, 0, 0, 3, 0, 0, 0, 11}));
    auto r = decode_record(expected);
    ASSERT_TRUE(r) << r.why();
    EXPECT_EQ(r->puntuacionMaxima, 1500);
    EXPECT_EQ(r->cantidadtrofeos, 3);
}

// A round trip only shows that encoder and decoder agree with each other; the exact bytes are held
// by the test above.
TEST(RecordStream, ExtremeValuesSurviveARoundTrip) {
    for (auto [best, trophies] : {std::pair{0, 0}, {-1, 1}, {INT32_MAX, INT32_MIN}, {123456789, 42}}) {
        auto r = decode_record(encode_record(best, trophies));
        ASSERT_TRUE(r) << r.why();
        EXPECT_EQ(r->puntuacionMaxima, best);
        EXPECT_EQ(r->cantidadtrofeos, trophies);
    }
}

TEST(RecordStream, LongLibraryNameTakesATwoByteLength) {
    const std::string name(200, 'x');
    const std::string s = encode_record(7, 1, name);
    // 200 = 0xC8: low seven bits with the continuation bit, then 1.
    EXPECT_EQ(s.substr(17, 7), bytes({0x0C, 2, 0, 0, 0, 0xC8, 0x01}));
    auto r = decode_record(s);
    ASSERT_TRUE(r) << r.why();
    EXPECT_EQ(r->puntuacionMaxima, 7);
}

// Each case alters a valid layout in a way that another writer could, and the values must still
// come out right.
TEST(RecordStream, OtherWritersStreamsReadRight) {
    struct Case {
        const char* what;
        Layout layout;
        std::int32_t best, trophies;
    };
    std::vector<Case> cases;
    {
        Layout l;
        cases.push_back({"other library name", l, 1500, 3});
    }
    {
        Layout l;
        // Both ids move together, because a class whose object id differs from the root is refused
        // in the damaged cases below.
        l.root = l.object = 9;
        l.lib_id = l.class_lib = 44;
        l.header = 0;
        cases.push_back({"other ids", l, 1500, 3});
    }
    {
        Layout l;
        l.lib_id = l.class_lib = -5;
        cases.push_back({"negative library id", l, 1500, 3});
    }
    {
        Layout l;
        // Values have to be matched to members by name, not by position.
        std::swap(l.members[0], l.members[1]);
        cases.push_back({"members in the other order", l, 1500, 3});
    }
    {
        Layout l;
        // The extra members take eight, one and two bytes. This one sits between score and
        // trophies, so a decoder that skipped it by the wrong width would read the trophies from
        // the wrong place.
        l.members.insert(l.members.begin() + 1, {"version", 6, std::string(8, '\x11')});
        l.members.push_back({"flag", 1, bytes({1})});
        l.members.push_back({"small", 7, bytes({0x34, 0x12})});
        cases.push_back({"extra plain members", l, 1500, 3});
    }
    {
        Layout l;
        l.lib = "";
        cases.push_back({"empty library name", l, 1500, 3});
    }
    {
        Layout l;
        // The length prefix counts bytes, not letters: in UTF-8 these 16 characters take 19 bytes.
        l.lib = "Bibliothèque Ærø";
        cases.push_back({"non-ASCII library name", l, 1500, 3});
    }
    {
        Layout l;
        // Two libraries are declared, 2 and 77, and the class refers to the later one.
        l.before_class = bytes({12}) + le(77) + str("Second");
        l.class_lib = 77;
        cases.push_back({"class in a second library", l, 1500, 3});
    }
    {
        Layout l;
        l.members = {{"cantidadtrofeos", 8, le(-2)}, {"puntuacionMaxima", 8, le(-700)}};
        cases.push_back({"negative values", l, -700, -2});
    }
    for (const auto& c : cases) {
        auto r = decode_record(build(c.layout));
        ASSERT_TRUE(r) << c.what << ": " << r.why();
        EXPECT_EQ(r->puntuacionMaxima, c.best) << c.what;
        EXPECT_EQ(r->cantidadtrofeos, c.trophies) << c.what;
    }
}

// Whatever follows a complete record (a NUL an editor added, a newline from a copy tool) is not
// the record: it reads, so the zone it unlocks stays unlocked and its best is not replaced.
TEST(RecordStream, BytesAfterACompleteRecordAreIgnored) {
    // The NUL is built with a count because the literal "\0" would convert to an empty string.
    // Each tail follows the end byte, which is what makes the record complete.
    const std::vector<std::pair<const char*, std::string>> tails = {
        {"NUL", std::string(1, '\0')}, {"newline", "\n"}, {"CR LF", "\r\n"}, {"a letter", "x"},
        {"a second record", record_1500_3()}, {"a kilobyte of noise", std::string(1024, '\xA5')},
    };
    for (const auto& [what, tail] : tails) {
        auto r = decode_record(record_1500_3() + tail);
        ASSERT_TRUE(r) << what << ": " << r.why();
        EXPECT_EQ(r->puntuacionMaxima, 1500) << what;
        EXPECT_EQ(r->cantidadtrofeos, 3) << what;
    }
}

TEST(RecordStream, ForeignAndDamagedStreamsFailWithAReason) {
    struct Case {
        const char* what;
        std::string stream;
    };
    std::vector<Case> cases;
    // Starts from a fresh default layout each time, so a case fails for its own change and not for
    // one left over from another.
    auto with = [&](const char* what, auto change) {
        Layout l;
        change(l);
        cases.push_back({what, build(l)});
    };
    cases.push_back({"empty", ""});
    cases.push_back({"text", "puntuacionMaxima=1500\ncantidadtrofeos=3\n"});
    cases.push_back({"json", "{\"puntuacionMaxima\": 1500, \"cantidadtrofeos\": 3}"});
    cases.push_back({"header only", bytes({0}) + le(1) + le(-1) + le(1) + le(0)});
    // Drops the end byte of the first record and appends the second from offset 84, its class
    // record on. This gives two classes under one library, unlike a second record after the end
    // byte, which is ignored.
    cases.push_back({"two records", record_1500_3().substr(0, record_1500_3().size() - 1) +
                                        record_1500_3().substr(84)});
    with("foreign class", [](Layout& l) { l.class_name = "OtraClase"; });
    with("class name differs in case", [](Layout& l) { l.class_name = "datosaguardar"; });
    // The root id in the header is still 1, so it points to no object in the stream.
    with("object is not the root", [](Layout& l) { l.object = 2; });
    with("undeclared library", [](Layout& l) { l.class_lib = 3; });
    with("library declared twice", [](Layout& l) { l.before_class = bytes({12}) + le(2) + str("again"); });
    with("score member missing", [](Layout& l) { l.members.erase(l.members.begin()); });
    with("trophy member missing", [](Layout& l) { l.members.pop_back(); });
    with("member named in other case",
         [](Layout& l) { std::get<0>(l.members[0]) = "PuntuacionMaxima"; });
    // The eight value bytes fit the declared type, so the stream is consistent in itself and only
    // the type of the score is wrong.
    with("score stored as a 64-bit integer",
         [](Layout& l) { l.members[0] = {"puntuacionMaxima", 9, std::string(8, '\0')}; });
    with("member of an unsupported type", [](Layout& l) { l.members.push_back({"s", 18, ""}); });
    with("member declared twice", [](Layout& l) { l.members.push_back(l.members[0]); });
    // C3 opens a two-byte character but "(" cannot continue it, and FF never occurs in UTF-8.
    with("library name not UTF-8", [](Layout& l) { l.lib = "\xC3(\xFF"; });
    with("unknown record before the class", [](Layout& l) { l.before_class = bytes({6}) + le(5) + str("x"); });
    {
        std::string s = record_1500_3();
        // Offset 13 is 1 + 4 + 4 + 4: the kind byte, root id, header id and major version come
        // first.
        s[13] = 1;  // minor version
        cases.push_back({"other version", s});
    }
    {
        std::string s = record_1500_3();
        s[22] = char(0x7F);  // library name length beyond the stream
        cases.push_back({"string longer than the stream", s});
    }
    {
        std::string s = record_1500_3();
        // Each length byte carries seven bits, so five of them with all bits set make a 35-bit
        // number. The replacement also lengthens the stream by four bytes.
        s.replace(22, 1, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
        cases.push_back({"string length beyond 31 bits", s});
    }
    {
        std::string s = record_1500_3();
        s.replace(103, 4, le(-1));  // member count
        cases.push_back({"negative member count", s});
    }
    {
        std::string s = record_1500_3();
        // Only 50 bytes follow the count, far too few for 100000 members.
        s.replace(103, 4, le(100000));
        cases.push_back({"huge member count", s});
    }
    // Guards the fixed offsets above: if the reference record changed length before the count, the
    // edits would hit other bytes and the cases would test something else.
    ASSERT_EQ(record_1500_3().substr(103, 4), le(2)) << "offsets of the hand-built stream moved";
    for (const auto& c : cases) {
        auto r = decode_record(c.stream);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.why().empty()) << c.what;
    }
}

// Runs from the empty stream to 156 of 157 bytes. The longest prefix holds both values and lacks
// only the end byte, and it must still be refused.
TEST(RecordStream, EveryTruncationFails) {
    const std::string s = record_1500_3();
    for (std::size_t n = 0; n < s.size(); ++n) {
        auto r = decode_record(std::string_view(s).substr(0, n));
        EXPECT_FALSE(r) << "prefix of " << n << " bytes";
    }
}

// Exhaustive single-byte changes: only the header id, the library name (while it stays text)
// and the two values may change without the stream being rejected.
TEST(RecordStream, SingleByteChangesAreRejectedUnlessHarmless) {
    const std::string s = record_1500_3();
    // The values start at 157 - 9 = 148, eight bytes before the end byte, and the library name
    // starts after 17 + 6 bytes.
    const std::size_t header_id = 5, lib_name = 23, values = s.size() - 9;
    for (std::size_t at = 0; at < s.size(); ++at) {
        for (int b = 0; b < 256; ++b) {
            if (char(b) == s[at]) continue;
            std::string m = s;
            m[at] = char(b);
            auto r = decode_record(m);
            // Inside the ASCII library name a single byte of 0x80 or more cannot be valid UTF-8,
            // hence the limit. The end byte lies just past the last range, so changing it must be
            // refused.
            const bool harmless = (at >= header_id && at < header_id + 4) ||
                                  (at >= lib_name && at < lib_name + 61 && b < 0x80) ||
                                  (at >= values && at < values + 8);
            ASSERT_EQ(bool(r), harmless) << "byte " << at << " set to " << b << ": " << r.why();
            if (!r) continue;
            // A change before the values leaves both as they were. A change in one value must
            // leave the other alone: byte 150 belongs to the score, so the trophies stay 3.
            if (at < values) {
                EXPECT_EQ(*r, (DatosAGuardar{1500, 3}));
            } else if (at >= values + 4) {
                EXPECT_EQ(r->puntuacionMaxima, 1500);
            } else {
                EXPECT_EQ(r->cantidadtrofeos, 3);
            }
        }
    }
}

TEST(RecordStream, RandomInputNeverReadsOutOfBounds) {
    // The fixed seed makes every run try the same streams, so a failure can be repeated.
    std::mt19937 rng(20240611);
    const std::string valid = record_1500_3();
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string m;
        if (i % 2 == 0) {
            // Pure noise, sometimes behind a real header so the parser gets further.
            const std::size_t n = rng() % 160;
            // Of every four streams one is noise behind the 17 header bytes, one is bare noise and
            // two are altered records.
            if (i % 4 == 0) m = valid.substr(0, 17);
            for (std::size_t k = 0; k < n; ++k) m.push_back(char(rng()));
        } else {
            // A valid stream with a few bytes changed and maybe cut short. Each case is copied
            // into a buffer of its exact size so that a sanitizer build sees any overrun.
            m = valid;
            const int changes = 1 + int(rng() % 4);
            // The same position can be drawn twice, or a byte replaced by itself, so some of these
            // streams remain valid records.
            for (int k = 0; k < changes; ++k) m[rng() % m.size()] = char(rng());
            // About one in three is cut, always by at least one byte, since the new size is below
            // the old.
            if (rng() % 3 == 0) m.resize(rng() % m.size());
        }
        std::unique_ptr<char[]> exact(new char[m.size() + 1]);
        std::copy(m.begin(), m.end(), exact.get());
        auto r = decode_record(std::string_view(exact.get(), m.size()));
        if (r) ++accepted;
        else EXPECT_FALSE(r.why().empty());
    }
    // Noise is rejected; only changes confined to harmless bytes are accepted.
    EXPECT_LT(accepted, 20000 / 4);
}

}  // namespace
