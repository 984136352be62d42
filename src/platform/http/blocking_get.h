// The blocking HTTP GET: returns when the whole body is read, the transfer fails, or time runs out.
#pragma once
#include <string>

#include "platform/http/limits.h"
#include "platform/http/response.h"

namespace aranea::http {

// Plain GET of url (http or https), no headers of our own, no redirects followed (a 3xx is
// returned as it is). Never waits longer than timeout_ms in total (connect included).
// Safe from any thread.
Response get_blocking(const std::string& url, long timeout_ms = kDefaultBlockingTimeoutMs);
// The same with per-request options; options.timeout_ms bounds it.
Response get_blocking(const std::string& url, const GetOptions& options);

}  // namespace aranea::http
