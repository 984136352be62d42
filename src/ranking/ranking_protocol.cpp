#include "ranking/ranking_protocol.h"

#include <cctype>
#include <mutex>

#include "platform/core/config.h"
#include "platform/core/log.h"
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

bool may_send_secret(std::string_view base) {
    auto starts = [&](std::string_view p) {
        if (base.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(base[i])) != p[i]) return false;
        return true;
    };
    if (starts("https://")) return true;
    if (!starts("http://")) return false;
    std::string_view rest = base.substr(7);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (host.starts_with("[")) host = host.substr(0, host.find(']') + 1);
    else host = host.substr(0, host.find(':'));
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8: four decimal parts, the first 127.
    if (!host.starts_with("127.")) return false;
    int parts = 2;   // "127" and the part after its dot
    for (char c : host.substr(4)) {
        if (c == '.') ++parts;
        else if (c < '0' || c > '9') return false;
    }
    return parts == 4;
}

std::string secret_param(std::string_view base, std::string_view secret) {
    if (secret.empty()) return {};
    if (!may_send_secret(base)) {
        static std::once_flag warned;
        std::call_once(warned, [] {
            core::log_warning("ranking", "ranking_url is plain http and not this machine: the install secret is "
                                         "not sent, so the nickname stays unbound (use https)");
        });
        return {};
    }
    return "&clave=" + http::percent_encode(secret);
}

std::string register_url(std::string_view base, std::string_view name, std::string_view secret) {
    return std::string(base) + std::string(kRegisterPath) + "?name=" + http::percent_encode(name) +
           secret_param(base, secret);
}

std::string rename_url(std::string_view base, std::string_view name, std::string_view namenew,
                       std::string_view secret) {
    return std::string(base) + std::string(kRenamePath) + "?name=" + http::percent_encode(name) +
           "&namenew=" + http::percent_encode(namenew) + secret_param(base, secret);
}

std::string upload_url(std::string_view base, std::string_view name, long puntos, long avatar, long cofres,
                       long campo, std::string_view secret) {
    return std::string(base) + std::string(kUploadPath) + "?name=" + http::percent_encode(name) +
           "&puntos=" + std::to_string(puntos) + "&avatar=" + std::to_string(avatar) +
           "&cofres=" + std::to_string(cofres) + "&campo=" + std::to_string(campo) + secret_param(base, secret);
}

int nickname_answer(const http::Response& r) {
    if (!r.ok) return 0;
    if (r.body == "1") return 1;
    if (r.body == "2") return 2;
    if (r.body == "3") return 3;
    return 0;
}

}  // namespace aranea::ranking
