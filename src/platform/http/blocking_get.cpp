/*
 * Runs one curl transfer to its end on the calling thread. If prepare() refuses the request,
 * nothing is sent and the Response carries only the reason; otherwise finish() turns curl's result
 * code into the Response.
 */
#include "platform/http/blocking_get.h"

#include "platform/http/transfer.h"

namespace aranea::http {

Response get_blocking(const std::string& url, const GetOptions& options) {
    detail::Transfer t;
    std::string why;
    if (!t.prepare(url, options, why)) {
        Response r;
        r.error = why;
        return r;
    }
    return t.finish(curl_easy_perform(t.easy));
}

Response get_blocking(const std::string& url, long timeout_ms) {
    detail::Transfer t;
    std::string why;
    if (!t.prepare(url, timeout_ms, why)) {
        Response r;
        r.error = why;
        return r;
    }
    return t.finish(curl_easy_perform(t.easy));
}

}  // namespace aranea::http
