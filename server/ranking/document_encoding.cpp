#include "server/ranking/document_encoding.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"
#include "server/ranking/ranking_document.h"

namespace aranea::ranking_server {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ASCII header tokens compare without regard to case. The cast matters because tolower is
// undefined for negative char values.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

template <class F>
void each_item(std::string_view list, F&& f) {
    // Items are views into list, trimmed. "a,,b" yields an empty item in the middle, while "a,"
    // yields only "a".
    while (!list.empty()) {
        size_t comma = list.find(',');
        f(trim(list.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

// The quotes are part of the tag, so it can be sent and compared as it stands. Two quotes, 16
// digits and the NUL take 19 of the 24 bytes.
std::string tag_of(std::string_view data) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
    char buf[24];
    std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

std::shared_ptr<const EncodedDocument> DocumentCache::build(RankingStore& store,
                                                            std::optional<uint64_t>& built_for) {
    auto rows = store.entries_with_stamp(built_for);
    if (!rows) {
        core::log_warning("ranking service", "download: " + rows.why());
        return nullptr;
    }
    auto doc = std::make_shared<EncodedDocument>();
    if (!rows.value().empty()) {
        auto plain = std::make_shared<const std::string>(write_capped_document(rows.value(), options_.cap));
        std::string packed = gzip_bytes(*plain);
        if (!packed.empty()) doc->gzip = std::make_shared<const std::string>(std::move(packed));
        doc->etag = tag_of(*plain);
        doc->plain = std::move(plain);
    }
    return doc;
}

std::shared_ptr<const EncodedDocument> DocumentCache::current(RankingStore& store) {
    // Read before the rows: what is built from them is at least as new as the stamp.
    std::optional<uint64_t> stamp = store.change_stamp();
    std::unique_lock lock(mutex_);
    const auto interval = std::chrono::milliseconds(std::max(0, options_.min_interval_ms));
    for (;;) {
        if (doc_ && stamp && stamp_ == stamp) return doc_;
        if (!building_) {
            // Stale, but rebuilt a moment ago: the previous document serves until the interval ends.
            if (doc_ && stamp && interval.count() > 0 && Clock::now() - last_build_ < interval) return doc_;
            break;
        }
        // Someone is building: the previous document serves, unless there is none or the
        // caller must see every change.
        if (doc_ && interval.count() > 0) return doc_;
        built_.wait(lock, [this] { return !building_; });
        if (!stamp) return doc_;   // a store without stamps: the build just made is as new as any
    }
    building_ = true;
    last_build_ = Clock::now();
    ++builds_;
    lock.unlock();
    std::optional<uint64_t> built_for;
    auto doc = build(store, built_for);
    lock.lock();
    building_ = false;
    if (doc && built_for) {
        stamp_ = built_for;
        doc_ = doc;
    }
    built_.notify_all();
    return doc ? doc : nullptr;
}

uint64_t DocumentCache::builds() const {
    std::lock_guard lock(mutex_);
    return builds_;
}

std::string gzip_bytes(std::string_view data) {
    z_stream z{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    size_t n = out.size() - z.avail_out;
    deflateEnd(&z);
    // The buffer is sized so that one call can finish the stream; anything but the end marker
    // means it is incomplete and is dropped.
    if (rc != Z_STREAM_END) return {};
    out.resize(n);
    return out;
}

bool etag_matches(std::string_view header, std::string_view etag) {
    bool found = false;
    each_item(header, [&](std::string_view item) {
        // The tag W/"ab" is compared as "ab", quotes included.
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == etag) found = true;
    });
    return found;
}

bool accepts_gzip(std::string_view header) {
    bool yes = false;
    each_item(header, [&](std::string_view item) {
        std::string_view name = trim(item.substr(0, item.find(';')));
        if (!same_letters(name, "gzip") && !same_letters(name, "x-gzip") && name != "*") return;
        // An item without q is accepted; "gzip;q=0" is passed over, and so is a q that does not
        // parse, since strtod then gives 0.
        size_t q = item.find("q=");
        if (q != std::string_view::npos && std::strtod(std::string(item.substr(q + 2)).c_str(), nullptr) <= 0.0)
            return;
        yes = true;
    });
    return yes;
}

}  // namespace aranea::ranking_server
