/*
 * Builds the service's request addresses from configuration and percent-encoded values, and
 * reduces a nickname reply to a small result code.
 */
#include "ranking/ranking_protocol.h"

#include "platform/core/config.h"
#include "platform/http/encoding.h"
#include "platform/http/limits.h"

namespace aranea::ranking {

// All trailing slashes go because the paths begin with one. A value of nothing but slashes ends
// empty, which the download treats as no service configured.
std::string base_address() {
    std::string base = core::Config::current().get("ranking_url");
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// An unset value gives 5000; zero or a negative one gives the HTTP layer's default instead.
long download_timeout_ms() {
    int ms = core::Config::current().get_int("ranking_timeout_ms", 5000);
    return ms > 0 ? ms : http::kDefaultBlockingTimeoutMs;
}

std::string download_url(std::string_view base) {
    return std::string(base) + std::string(kDownloadPath);
}

// Starts with "&", so it can only follow a parameter already in the address.
std::string secret_param(std::string_view secret) {
    return secret.empty() ? std::string() : "&clave=" + http::percent_encode(secret);
}

std::string register_url(std::string_view base, std::string_view name, std::string_view secret) {
    return std::string(base) + std::string(kRegisterPath) + "?name=" + http::percent_encode(name) +
           secret_param(secret);
}

std::string rename_url(std::string_view base, std::string_view name, std::string_view namenew,
                       std::string_view secret) {
    return std::string(base) + std::string(kRenamePath) + "?name=" + http::percent_encode(name) +
           "&namenew=" + http::percent_encode(namenew) + secret_param(secret);
}

int nickname_answer(const http::Response& r) {
    if (!r.ok) return 0;
    if (r.body == "1") return 1;
    if (r.body == "2") return 2;
    if (r.body == "3") return 3;
    return 0;
}

}  // namespace aranea::ranking
