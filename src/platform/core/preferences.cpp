/*
 * Holds the whole store in memory as typed values and rewrites the whole file on every change. The
 * constructor reads and checks the file once; after that the getters answer from the map alone. On
 * disk each key maps to an object such as {"t": "i", "v": 5}, where t is i, f or s for int, float
 * or string. The running game shares one lazily opened instance through current().
 */
#include "platform/core/preferences.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::core {

Preferences::Preferences(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    // A missing file sets ec, skips the size test and ends at the failed read below, giving an
    // empty store without a warning.
    auto size = std::filesystem::file_size(path_, ec);
    if (!ec && size > kMaxPreferencesBytes) {
        log_warning("preferences", path_ + " holds " + std::to_string(size) + " bytes, more than a store can; kept as " +
                                       path_ + ".damaged, starting empty");
        std::rename(path_.c_str(), (path_ + ".damaged").c_str());
        return;
    }
    auto text = read_file(path_);
    if (!text) return;
    // With exceptions turned off, bad JSON comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log_warning("preferences", path_ + " is damaged; kept as " + path_ + ".damaged, starting empty");
        std::rename(path_.c_str(), (path_ + ".damaged").c_str());
        return;
    }
    for (auto& [k, v] : j.items()) {
        bool typed = v.is_object() && v.contains("t") && v.contains("v");
        if (typed) {
            const auto& t = v["t"];
            const auto& val = v["v"];
            // The range is tested in 64 bits before narrowing: 3000000000 is a valid JSON integer
            // but no int, so its key is dropped rather than stored as another number.
            if (t == "i" && val.is_number_integer() && val.get<int64_t>() >= INT32_MIN && val.get<int64_t>() <= INT32_MAX) {
                values_[k] = val.get<int>();
                continue;
            }
            // A whole number such as 2 is accepted for a float as well.
            if (t == "f" && val.is_number()) { values_[k] = val.get<float>(); continue; }
            if (t == "s" && val.is_string()) { values_[k] = val.get<std::string>(); continue; }
        }
        dropped_.push_back(k);
    }
    // Dropped keys are not in values_, so the next save leaves them out of the main file; the copy
    // has to be made before that.
    if (!dropped_.empty()) {
        std::string keys;
        for (const auto& k : dropped_) keys += (keys.empty() ? "" : ", ") + k;
        // The whole file stays readable beside the store; the good keys go on as they were.
        std::filesystem::copy_file(path_, path_ + ".damaged", std::filesystem::copy_options::overwrite_existing, ec);
        log_warning("preferences", path_ + ": dropped damaged key(s) " + keys + "; the file is kept as " + path_ +
                                       ".damaged");
    }
}

// Returns the stored value when it is exactly 32 lower-case hex digits. A missing key, another
// type or any other text makes a new one, which replaces it and is saved.
std::string Preferences::install_secret() {
    std::string s = get_string("Clave");
    bool good = s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (good) return s;
    std::random_device rd;
    static const char digits[] = "0123456789abcdef";
    s.clear();
    for (int i = 0; i < 4; ++i) {
        uint32_t v = rd();
        // Takes the bytes from the lowest up, high digit first: 0x1a2b3c4d gives "4d3c2b1a". Four
        // draws of eight digits make the 32.
        for (int k = 0; k < 4; ++k) {
            s += digits[(v >> (8 * k + 4)) & 15];
            s += digits[(v >> (8 * k)) & 15];
        }
    }
    set_string("Clave", s);
    return s;
}

int Preferences::get_int(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Types are not converted: a key saved with set_int reads as the fallback through get_float or
    // get_string, though has_key is true for it.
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

// Assigning replaces the old value together with its type.
void Preferences::set_int(const std::string& key, int value) { values_[key] = value; save(); }
void Preferences::set_float(const std::string& key, float value) { values_[key] = value; save(); }
void Preferences::set_string(const std::string& key, const std::string& value) { values_[key] = value; save(); }
void Preferences::delete_key(const std::string& key) {
    // Deleting an absent key writes nothing.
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
    // A failed write is only logged. The new value stays in memory, and the next save that
    // succeeds writes it, since each save covers the whole map.
    if (!s) log_error("preferences", s.why());
}

namespace {
std::unique_ptr<Preferences> g_current;
}

Preferences& Preferences::current() {
    // The path is taken when the store is opened, so a data directory set later counts only after
    // reset().
    if (!g_current) g_current = std::make_unique<Preferences>(DataDir::path() + "/preferences.json");
    return *g_current;
}

// References obtained from current() dangle after this.
void Preferences::reset() { g_current.reset(); }

}  // namespace aranea::core
