// One configuration file (flat JSON object of strings and numbers) with command-line overrides.
#pragma once
#include <map>
#include <string>

#include "platform/core/status.h"

namespace aranea::core {

// Every key with its default; an empty address means "use the embedded service on loopback".
struct ConfigDefaults {
    static const std::map<std::string, std::string>& all();
};

class Config {
public:
    Config();  // filled with the defaults
    // Merges a JSON object file; unknown keys are kept (and warned about), bad JSON fails.
    Status load_file(const std::string& path);
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    // Sets a key of the defaults table; an unknown key fails with the known keys' names.
    Status set_known(const std::string& key, const std::string& value);
    // "unknown key 'K'; known keys: ..." for reports.
    static std::string unknown_key_message(const std::string& key);
    std::string get(const std::string& key) const;
    int get_int(const std::string& key, int fallback) const;
    double get_double(const std::string& key, double fallback) const;
    const std::map<std::string, std::string>& values() const { return values_; }

    // The process-wide configuration of the running game.
    static Config& current();
private:
    std::map<std::string, std::string> values_;
};

}  // namespace aranea::core
