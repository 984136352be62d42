/*
 * Guards and converts what crosses the wire. A received buffer is verified as a whole before its
 * fields are read, names and string arguments are checked as UTF-8 text, and call arguments are
 * translated between the Arg variant and its FlatBuffers table. Structural verification says
 * nothing about meaning, so decode_args() still checks counts, kinds, strings and absent values
 * itself.
 */
#include "platform/net/wire.h"

namespace aranea::net::wire_rules {

namespace w = aranea::wire;

// The result points into `data` rather than a copy, so the buffer must outlive it. Sizes from 8
// bytes to 1 MiB inclusive get as far as the verifier.
const w::Message* open(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 8 || size > (1u << 20)) return nullptr;
    // Shallow, small messages only: a hostile buffer cannot make the check itself expensive.
    flatbuffers::Verifier v(data, size, /*max_depth=*/16, /*max_tables=*/512);
    if (!w::VerifyMessageBuffer(v)) return nullptr;
    const w::Message* m = w::GetMessage(data);
    // A buffer can be well formed and still carry no body, so that case is turned away separately.
    if (m->body_type() == w::Body::NONE || !m->body()) return nullptr;
    return m;
}

// Returns a fragment such as "empty" that callers put after a subject, as decode_args() does with
// "string argument ". The limit counts bytes, not characters.
std::string text_fault(std::string_view s, std::size_t max_bytes, bool allow_empty) {
    if (s.empty()) return allow_empty ? std::string() : "empty";
    if (s.size() > max_bytes) return "longer than " + std::to_string(max_bytes) + " bytes";
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        int n = 0;
        // The lead byte gives the sequence length and the top bits of the code point: E2 82 AC has
        // n = 3 and builds 0x2, 0x82, then 0x20AC.
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else return "not valid UTF-8";
        // Must come before the loop below, which reads up to n - 1 bytes past the lead.
        if (i + n > s.size()) return "not valid UTF-8";
        for (int k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return "not valid UTF-8";
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last plane are not UTF-8.
        static const std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by sequence length; C0 80 decodes to 0 with n = 2, below 0x80, and is
        // refused as overlong.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "not valid UTF-8";
        // Besides the ASCII controls this covers 0x80 to 0x9F and the Unicode line and paragraph
        // separators.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029)
            return "holds control characters";
        i += n;
    }
    return {};
}

flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<w::Arg>>> encode_args(
    flatbuffers::FlatBufferBuilder& fbb, const std::vector<Arg>& args) {
    std::vector<flatbuffers::Offset<w::Arg>> out;
    out.reserve(args.size());
    for (const Arg& a : args) {
        flatbuffers::Offset<flatbuffers::String> s;
        // The string has to be written before ArgBuilder opens its table, because FlatBuffers does
        // not allow nested construction.
        if (auto p = std::get_if<std::string>(&a)) s = fbb.CreateString(*p);
        w::ArgBuilder b(fbb);
        std::visit([&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) { b.add_kind(w::ArgKind::Int); b.add_i(v); }
            else if constexpr (std::is_same_v<T, float>) { b.add_kind(w::ArgKind::Float); b.add_f(v); }
            else if constexpr (std::is_same_v<T, bool>) { b.add_kind(w::ArgKind::Bool); b.add_b(v); }
            else if constexpr (std::is_same_v<T, std::string>) { b.add_kind(w::ArgKind::String); b.add_s(s); }
            else if constexpr (std::is_same_v<T, glm::vec3>) {
                w::Vec3 vv(v.x, v.y, v.z);
                b.add_kind(w::ArgKind::Vec3); b.add_v(&vv);
            } else if constexpr (std::is_same_v<T, glm::quat>) {
                w::Quat q(v.w, v.x, v.y, v.z);
                b.add_kind(w::ArgKind::Quat); b.add_q(&q);
            } else { b.add_kind(w::ArgKind::Player); b.add_i(v.actor); }
        }, a);
        out.push_back(b.Finish());
    }
    return fbb.CreateVector(out);
}

// `out` may be null to validate only, but `why` must be valid as it is written on failure. An
// absent vector counts as no arguments. After a failure `out` can hold the arguments decoded
// before the bad one.
bool decode_args(const flatbuffers::Vector<flatbuffers::Offset<w::Arg>>* in, std::vector<Arg>* out,
                 std::string* why) {
    if (out) out->clear();
    if (!in) return true;
    if (in->size() > kMaxArgs) { *why = "more than " + std::to_string(kMaxArgs) + " arguments"; return false; }
    for (const w::Arg* a : *in) {
        Arg v;
        switch (a->kind()) {
            case w::ArgKind::Int: v = std::int32_t(a->i()); break;
            case w::ArgKind::Float: v = a->f(); break;
            case w::ArgKind::Bool: v = a->b(); break;
            case w::ArgKind::String: {
                std::string f = text_fault(view(a->s()), kMaxStringArg, /*allow_empty=*/false);
                if (!f.empty()) { *why = "string argument " + f; return false; }
                v = str(a->s());
                break;
            }
            case w::ArgKind::Vec3: {
                // Struct fields are optional in a table, so a kind of Vec3 does not prove the
                // value is present.
                if (!a->v()) { *why = "vector argument without a value"; return false; }
                v = glm::vec3(a->v()->x(), a->v()->y(), a->v()->z());
                break;
            }
            case w::ArgKind::Quat: {
                if (!a->q()) { *why = "rotation argument without a value"; return false; }
                v = glm::quat(a->q()->w(), a->q()->x(), a->q()->y(), a->q()->z());
                break;
            }
            case w::ArgKind::Player: v = PlayerRef{a->i()}; break;
            default: *why = "unknown argument kind"; return false;
        }
        if (out) out->push_back(std::move(v));
    }
    return true;
}

}  // namespace aranea::net::wire_rules
