// The download as it is served: built once per change of the store, kept plain and gzipped,
// with an entity tag, so a request costs a stamp check and a reference.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/ranking/ranking_store.h"

namespace aranea::ranking_server {

struct EncodedDocument {
    std::shared_ptr<const std::string> plain;   // null: nobody registered, the answer is "false"
    std::shared_ptr<const std::string> gzip;    // the same bytes gzipped; null when plain is
    std::string etag;                           // quoted tag of the plain bytes
};

class DocumentCache {
public:
    // The document for the store as it is now, rebuilt only when its stamp moved (always when
    // the store has none). Null when the store cannot be read.
    std::shared_ptr<const EncodedDocument> current(RankingStore& store);

private:
    std::mutex mutex_;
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
