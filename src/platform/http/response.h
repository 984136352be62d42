// What one HTTP GET ended with: a transport failure, or a status with its body.
#pragma once
#include <string>

namespace aranea::http {

struct Response {
    bool ok = false;      // a response arrived (any status); false: no connection, time-out, broken stream
    long status = 0;      // HTTP status when ok (200, 404, 503, ...); 0 otherwise
    std::string body;     // the whole body as received (may be an error page); empty when !ok
    std::string error;    // why the transfer failed, when !ok
    std::string etag;     // the answer's entity tag (header "ETag"), empty when it sent none
    bool truncated = false;   // the body is the first bytes only (see GetOptions::keep_prefix)
    long retry_after_s = 0;   // "Retry-After" in seconds when the answer gave one, else 0

    // ok with a 2xx status.
    bool succeeded() const { return ok && status >= 200 && status < 300; }
    // The peer is busy with us (429): nothing was done; ask again later, after retry_after_s.
    bool try_later() const { return ok && status == 429; }
};

}  // namespace aranea::http
