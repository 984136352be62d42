// The download as it is served: built once per change of the store, kept plain and gzipped,
// with an entity tag, so a request costs a stamp check and a reference.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/ranking/ranking_document.h"
#include "server/ranking/ranking_store.h"

namespace aranea::ranking_server {

struct EncodedDocument {
    std::shared_ptr<const std::string> plain;   // null: nobody registered, the answer is "false"
    std::shared_ptr<const std::string> gzip;    // the same bytes gzipped; null when plain is
    std::string etag;                           // quoted tag of the plain bytes
};

// How the served document is rebuilt: by one builder at a time, at most once per interval.
struct RebuildOptions {
    int min_interval_ms = 250;   // 0: every request after a change waits for the new document
    DocumentCap cap;
};

class DocumentCache {
public:
    explicit DocumentCache(RebuildOptions options = {}) : options_(options) {}
    // The document for the store, rebuilt when its stamp moved (always when the store has none).
    // One caller builds; while it does, or within the interval since the last build, the others
    // get the previous document (with its tag). Null when the store cannot be read.
    std::shared_ptr<const EncodedDocument> current(RankingStore& store);
    // Documents built so far (each one a read of every row).
    uint64_t builds() const;

private:
    using Clock = std::chrono::steady_clock;
    std::shared_ptr<const EncodedDocument> build(RankingStore& store, std::optional<uint64_t>& built_for);
    RebuildOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable built_;
    bool building_ = false;
    uint64_t builds_ = 0;
    Clock::time_point last_build_{};
    std::optional<uint64_t> stamp_;
    std::shared_ptr<const EncodedDocument> doc_;
};

// The gzip stream of data (RFC 1952); empty when compression fails.
std::string gzip_bytes(std::string_view data);

// True when an If-None-Match header value names etag (or is "*"); weak tags compare too.
bool etag_matches(std::string_view header, std::string_view etag);

// True when an Accept-Encoding header value accepts gzip (q above 0).
bool accepts_gzip(std::string_view header);

}  // namespace aranea::ranking_server
