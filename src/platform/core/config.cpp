#include "platform/core/config.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::core {

const std::map<std::string, std::string>& ConfigDefaults::all() {
    static const std::map<std::string, std::string> d = {
        {"ranking_url", ""},            // base address of the ranking service; empty: embedded
        {"ranking_ca_file", ""},        // PEM certificates trusted for an https ranking besides the system's
        {"connectivity_url", ""},       // plain GET target of the connectivity check; empty: ranking health
        {"connectivity_timeout_ms", "3000"},
        {"ranking_timeout_ms", "5000"}, // blocking ranking download
        {"rooms_url", ""},              // HOST:PORT of a room shard; empty: embedded on loopback
        {"rooms_local_address", "127.0.0.1:5055"},  // where the embedded service is found or started
        {"net_peer_timeout_ms", "30000"},  // silence before a room connection is given up
        {"net_connect_timeout_ms", "3000"},
        {"net_send_rate_hz", "10"},     // state-stream records per second and owned object
        {"privacy_url", "https://aranea.example.org/privacy"},
        {"ad_policy_url", "https://aranea.example.org/advertising-partners"},  // the advert partners' policy
        {"store_url_1", "https://aranea.example.org/games/1"},
        {"store_url_2", "https://aranea.example.org/games/2"},
        {"store_url_3", "https://aranea.example.org/games/3"},
        {"store_url_4", "https://aranea.example.org/games/4"},
        {"store_url_5", "https://aranea.example.org/games/5"},
        {"store_url_6", "https://aranea.example.org/games/6"},
        {"store_url_7", "https://aranea.example.org/games/7"},
        {"store_url_8", "https://aranea.example.org/games/8"},
        {"ad_app_id", "aranea-house"},
        {"ad_banner_id", "aranea-house-banner"},
        {"ad_interstitial_id", "aranea-house-interstitial"},
        {"exit_hook", "AN_Exit"},       // name of the platform exit call
        {"physics_step", "0.02"},
        {"frame_cap", "60"},            // windowed frames a second at most; 0: the display's rate
        {"autoplay_zone", ""},          // the bot's zone; empty: chosen by the seed
        {"autoplay_level", ""},         // the bot's single-player level; empty: chosen by the seed
    };
    return d;
}

Config::Config() : values_(ConfigDefaults::all()) {}

Status Config::load_file(const std::string& path) {
    auto text = read_file(path);
    if (!text) return Status::fail("cannot read " + path);
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Status::fail(path + " is not a JSON object");
    for (auto& [k, v] : j.items()) {
        if (!ConfigDefaults::all().count(k)) log_warning("config", path + ": " + unknown_key_message(k));
        if (v.is_string()) values_[k] = v.get<std::string>();
        else if (v.is_number() || v.is_boolean()) values_[k] = v.dump();
        else log_warning("config", path + ": key " + k + " is not a string or number, ignored");
    }
    return Status::ok();
}

std::string Config::unknown_key_message(const std::string& key) {
    std::string m = "unknown key '" + key + "'; known keys:";
    const char* sep = " ";
    for (auto& [k, v] : ConfigDefaults::all()) {
        m += sep + k;
        sep = ", ";
    }
    return m;
}

Status Config::set_known(const std::string& key, const std::string& value) {
    if (!ConfigDefaults::all().count(key)) return Status::fail(unknown_key_message(key));
    values_[key] = value;
    return Status::ok();
}

std::string Config::get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

int Config::get_int(const std::string& key, int fallback) const {
    std::string v = get(key);
    int out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return (ec == std::errc() && p == v.data() + v.size()) ? out : fallback;
}

double Config::get_double(const std::string& key, double fallback) const {
    std::string v = get(key);
    double out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return (ec == std::errc() && p == v.data() + v.size()) ? out : fallback;
}

Config& Config::current() {
    static Config c;
    return c;
}

}  // namespace aranea::core
