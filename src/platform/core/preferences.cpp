#include "platform/core/preferences.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <memory>
#include <random>
#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::core {

namespace {

constexpr const char* kWhere = "preferences";


bool is_secret(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The end of the JSON value starting at text[at] (one past it), or npos when it does not end
// in the text: strings and nesting are followed, nothing else is judged (the parser does that).
size_t value_end(const std::string& text, size_t at) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = at; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') {
                in_string = false;
                if (depth == 0) return i + 1;
            }
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
            if (--depth == 0) return i + 1;
            if (depth < 0) return i;
        } else if (depth == 0 && (c == ',' || c == '\n')) return i;
    }
    return std::string::npos;
}

size_t skip_space(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
    return at;
}

}  // namespace

Preferences::Preferences(std::string path) : path_(std::move(path)) {
    auto text = read_prefix(path_, kMaxPreferencesBytes + 1);
    if (!text) return;
    std::string why;
    if (text->size() > kMaxPreferencesBytes) {
        why = "holds more than " + std::to_string(kMaxPreferencesBytes) + " bytes";
        text->resize(kMaxPreferencesBytes);
    }
    if (!read_entries(*text) && why.empty()) why = "is damaged";
    if (!why.empty()) {
        std::error_code ec;
        std::filesystem::rename(path_, path_ + ".damaged", ec);
        log_warning(kWhere, path_ + " " + why + "; " + std::to_string(values_.size()) +
                                " key(s) read before the damage kept, the file kept as " + path_ + ".damaged");
        save();
        return;
    }
    if (!dropped_.empty()) {
        std::string keys;
        for (const auto& k : dropped_) keys += (keys.empty() ? "" : ", ") + k;
        // The whole file stays readable beside the store; the good keys go on as they were.
        std::error_code ec;
        std::filesystem::copy_file(path_, path_ + ".damaged", std::filesystem::copy_options::overwrite_existing, ec);
        log_warning(kWhere, path_ + ": dropped damaged key(s) " + keys + "; the file is kept as " + path_ +
                                ".damaged");
    }
}

bool Preferences::read_entries(const std::string& text) {
    auto keep = [this](const std::string& k, const nlohmann::json& v) {
        bool typed = v.is_object() && v.contains("t") && v.contains("v");
        if (typed) {
            const auto& t = v["t"];
            const auto& val = v["v"];
            if (t == "i" && val.is_number_integer() && val.get<int64_t>() >= INT32_MIN && val.get<int64_t>() <= INT32_MAX) {
                values_[k] = val.get<int>();
                return;
            }
            if (t == "f" && val.is_number()) { values_[k] = val.get<float>(); return; }
            if (t == "s" && val.is_string()) { values_[k] = val.get<std::string>(); return; }
        }
        dropped_.push_back(k);
    };
    nlohmann::json whole = nlohmann::json::parse(text, nullptr, false);
    if (!whole.is_discarded() && whole.is_object()) {
        for (auto& [k, v] : whole.items()) keep(k, v);
        return true;
    }
    // Entry by entry from the top: each "key": value read whole is kept, and reading stops at
    // the first one that is not (a cut, a run of garbage).
    size_t at = skip_space(text, 0);
    if (at >= text.size() || text[at] != '{') return false;
    at = skip_space(text, at + 1);
    while (at < text.size() && text[at] == '"') {
        size_t key_end = value_end(text, at);
        if (key_end == std::string::npos) break;
        nlohmann::json key = nlohmann::json::parse(text.substr(at, key_end - at), nullptr, false);
        at = skip_space(text, key_end);
        if (!key.is_string() || at >= text.size() || text[at] != ':') break;
        at = skip_space(text, at + 1);
        size_t end = value_end(text, at);
        if (end == std::string::npos) break;
        nlohmann::json value = nlohmann::json::parse(text.substr(at, end - at), nullptr, false);
        if (value.is_discarded()) break;
        keep(key.get<std::string>(), value);
        at = skip_space(text, end);
        if (at < text.size() && text[at] == ',') at = skip_space(text, at + 1);
    }
    return false;
}

std::string Preferences::install_secret_path() const {
    return (std::filesystem::path(path_).parent_path() / kInstallSecretFile).string();
}

std::string Preferences::install_secret() {
    if (is_secret(secret_)) return secret_;
    const std::string file = install_secret_path();
    if (auto stored = read_prefix(file, 64)) {
        std::string s = *stored;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        if (is_secret(s)) return secret_ = s;
        std::error_code ec;
        std::filesystem::rename(file, file + ".damaged", ec);
        log_warning(kWhere, file + " is damaged; kept as " + file + ".damaged");
    }
    // An older install kept it among the preferences: moved out once.
    std::string s = get_string("Clave");
    if (!is_secret(s)) {
        std::random_device rd;
        static const char digits[] = "0123456789abcdef";
        s.clear();
        for (int i = 0; i < 4; ++i) {
            uint32_t v = rd();
            for (int k = 0; k < 4; ++k) {
                s += digits[(v >> (8 * k + 4)) & 15];
                s += digits[(v >> (8 * k)) & 15];
            }
        }
    }
    Status written = write_file_atomic(file, s + "\n");
    if (written) {
        if (has_key("Clave")) delete_key("Clave");
    } else {
        // Kept for this run, and where an older game would look for it.
        log_error(kWhere, "install secret not stored: " + written.why());
        set_string("Clave", s);
    }
    return secret_ = s;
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
