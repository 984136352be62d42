#include "platform/http/transfer.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <mutex>

#include "platform/core/config.h"
#include "platform/http/limits.h"

namespace aranea::http::detail {
namespace {

constexpr const char* kSystemCertificates = "/etc/ssl/certs";

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > t->max_body) {
        t->too_large = true;
        if (t->keep_prefix) t->body.append(data, t->max_body - t->body.size());
        return 0;  // curl ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

// True when line starts with name (lower-case, with its colon), in any letter case.
bool header_is(std::string_view line, std::string_view name) {
    if (line.size() <= name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    constexpr std::string_view kRetry = "retry-after:";
    if (header_is(line, kRetry)) {
        // Seconds only; a date form reads as "soon" (one second).
        long v = 0;
        bool digits = false;
        for (char c : line.substr(kRetry.size())) {
            if (c >= '0' && c <= '9') {
                digits = true;
                if (v < 86400L * 365) v = v * 10 + (c - '0');
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                digits = false;
                break;
            }
        }
        t->retry_after_s = digits ? v : 1;
        return n;
    }
    constexpr std::string_view kName = "etag:";
    if (line.size() > kName.size()) {
        bool match = true;
        for (size_t i = 0; i < kName.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        if (match) {
            line.remove_prefix(kName.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
            // A tag of reasonable size only: it goes back into a request header.
            if (line.size() <= 128) t->etag.assign(line);
        }
    }
    return n;
}

}  // namespace

// call_once makes concurrent first transfers wait until the global setup is complete.
void ensure_curl_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Transfer::Transfer() {
    ensure_curl_initialised();
    easy = curl_easy_init();
}

// The handle goes first because it still refers to the header list, which curl does not copy.
Transfer::~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
}

bool Transfer::prepare(const std::string& url, const GetOptions& options, std::string& why) {
    if (!prepare(url, options.timeout_ms, why)) return false;
    max_body = options.max_body_bytes;
    keep_prefix = options.keep_prefix;
    // curl decodes what it asked for; "gzip" only, the one encoding the service keeps ready.
    if (options.accept_gzip) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    if (!options.ca_file.empty()) trust(options.ca_file);
    if (!options.if_none_match.empty() && options.if_none_match.find_first_of("\r\n") == std::string::npos) {
        headers = curl_slist_append(headers, ("If-None-Match: " + options.if_none_match).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    return true;
}

bool Transfer::prepare(const std::string& url, long timeout_ms, std::string& why) {
    if (!easy) { why = "cannot create a transfer"; return false; }
    if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK) {
        why = "bad address";
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // No signals: time-outs must work off the main thread too, and never kill the process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    long total = std::max(1L, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(total, kDefaultConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    // Certificates are always checked (curl's default, said here so no one turns it off).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (std::string extra = core::Config::current().get("ranking_ca_file"); !extra.empty()) trust(extra);
    return true;
}

void Transfer::trust(const std::string& file) {
    ca_file = file;
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.c_str());
    // The file replaces the bundle only; the system's folder of certificates stays trusted.
    curl_easy_setopt(easy, CURLOPT_CAPATH, kSystemCertificates);
}

Response Transfer::finish(CURLcode code) {
    Response r;
    const bool cut_on_purpose = code == CURLE_WRITE_ERROR && too_large && keep_prefix;
    if (cut_on_purpose) r.truncated = true;
    if (code != CURLE_OK && !cut_on_purpose) {
        r.ok = false;
        if (too_large) r.error = "body larger than " + std::to_string(max_body) + " bytes";
        else r.error = error[0] ? error : curl_easy_strerror(code);
        if (code == CURLE_OPERATION_TIMEDOUT) r.error = "timed out: " + r.error;
        return r;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.ok = true;
    r.status = status;
    r.body = std::move(body);
    r.etag = std::move(etag);
    r.retry_after_s = retry_after_s;
    return r;
}

}  // namespace aranea::http::detail
