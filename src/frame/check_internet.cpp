#include "frame/check_internet.h"

#include "platform/core/config.h"
#include "platform/core/singleton.h"
#include "platform/core/world.h"
#include "platform/http/blocking_get.h"

namespace aranea::frame {

void CheckInternet::awake() {
    core::become_instance(HayInternet, *this);
    siinternet = false;
    // With the frame's client the first check runs in the background like the menu's.
    if (auto* client = world().system<http::Client>()) start_check(*client);
    else siinternet = chekear();
}

void CheckInternet::on_destroy() {
    core::release_instance(HayInternet, *this);
    *self_ = nullptr;   // an answer still out finds nobody
}

void CheckInternet::start_check(http::Client& client) {
    if (checking()) return;
    const std::string url = address();
    if (url.empty()) {
        siinternet = false;
        return;
    }
    pending_ = std::make_shared<bool>(false);
    http::GetOptions o;
    o.timeout_ms = core::Config::current().get_int("connectivity_timeout_ms", 3000);
    o.max_body_bytes = 1u << 20;   // the body is not read; an endless one is no answer
    auto done = pending_;
    auto self = self_;
    client.get(url, o, [done, self](const http::Response& r) {
        *done = true;
        // An error status fails the check just as a missing network does.
        if (*self) (*self)->siinternet = r.succeeded();
    });
}

std::string CheckInternet::address() {
    const auto& c = core::Config::current();
    std::string url = c.get("connectivity_url");
    if (!url.empty()) return url;
    std::string base = c.get("ranking_url");
    if (base.empty()) return {};
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/health";
}

bool CheckInternet::chekear() {
    const std::string url = address();
    if (url.empty()) return false;
    // An error status fails the check just as a missing network does; the body is not read.
    auto r = http::get_blocking(url, core::Config::current().get_int("connectivity_timeout_ms", 3000));
    return r.succeeded();
}

}  // namespace aranea::frame
