#include "platform/core/preferences.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::core {

Preferences::Preferences(std::string path) : path_(std::move(path)) {
    auto text = read_file(path_);
    if (!text) return;
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    bool good = !j.is_discarded() && j.is_object();
    if (good) {
        for (auto& [k, v] : j.items()) {
            if (!v.is_object() || !v.contains("t") || !v.contains("v")) { good = false; break; }
            const auto& t = v["t"];
            const auto& val = v["v"];
            if (t == "i" && val.is_number_integer()) values_[k] = val.get<int>();
            else if (t == "f" && val.is_number()) values_[k] = val.get<float>();
            else if (t == "s" && val.is_string()) values_[k] = val.get<std::string>();
            else { good = false; break; }
        }
    }
    if (!good) {
        values_.clear();
        log_warning("preferences", path_ + " is damaged; kept as " + path_ + ".damaged, starting empty");
        std::rename(path_.c_str(), (path_ + ".damaged").c_str());
    }
}

int Preferences::get_int(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

float Preferences::get_float(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::string Preferences::get_string(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

bool Preferences::has_key(const std::string& key) const { return values_.count(key) != 0; }

void Preferences::set_int(const std::string& key, int value) { values_[key] = value; save(); }
void Preferences::set_float(const std::string& key, float value) { values_[key] = value; save(); }
void Preferences::set_string(const std::string& key, const std::string& value) { values_[key] = value; save(); }
void Preferences::delete_key(const std::string& key) {
    if (values_.erase(key)) save();
}
void Preferences::delete_all() { values_.clear(); save(); }

void Preferences::save() const {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        if (auto* i = std::get_if<int>(&v)) j[k] = {{"t", "i"}, {"v", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"t", "f"}, {"v", *f}};
        else j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
    }
    // Invalid UTF-8 from a text field must not make the whole store unwritable.
    Status s = write_file_atomic(path_, j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!s) log_error("preferences", s.why());
}

namespace {
std::unique_ptr<Preferences> g_current;
}

Preferences& Preferences::current() {
    if (!g_current) g_current = std::make_unique<Preferences>(DataDir::path() + "/preferences.json");
    return *g_current;
}

void Preferences::reset() { g_current.reset(); }

}  // namespace aranea::core
