// Private to the HTTP module: one GET transfer on a curl easy handle, shared by both clients.
#pragma once
#include <curl/curl.h>

#include <string>

#include "platform/http/limits.h"
#include "platform/http/response.h"

namespace aranea::http::detail {

struct Transfer {
    CURL* easy = nullptr;
    std::string body;
    std::string etag;
    long retry_after_s = 0;
    std::string ca_file;   // kept: curl reads the path when the transfer starts
    bool too_large = false;
    bool keep_prefix = false;
    size_t max_body = kMaxBodyBytes;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sets url and the common options; false (with why) when curl refuses them.
    bool prepare(const std::string& url, long timeout_ms, std::string& why);
    bool prepare(const std::string& url, const GetOptions& options, std::string& why);
    // Trusts the certificates of a PEM file besides the system's.
    void trust(const std::string& file);
    // The Response for a transfer that ended with code.
    Response finish(CURLcode code);
};

// curl_global_init once per process, before the first handle.
void ensure_curl_initialised();

}  // namespace aranea::http::detail
