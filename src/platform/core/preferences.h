// The key-value preference store (int, float, string), persisted in the data directory.
#pragma once
#include <map>
#include <string>
#include <variant>

namespace aranea::core {

class Preferences {
public:
    // Opens (or starts) the store kept in the file at path. A damaged file is set aside as
    // "<path>.damaged" with one warning, and the store starts empty.
    explicit Preferences(std::string path);

    int get_int(const std::string& key, int fallback = 0) const;
    float get_float(const std::string& key, float fallback = 0.0f) const;
    std::string get_string(const std::string& key, const std::string& fallback = "") const;
    bool has_key(const std::string& key) const;

    // Every change is written through at once (atomic replacement of the whole file).
    void set_int(const std::string& key, int value);
    void set_float(const std::string& key, float value);
    void set_string(const std::string& key, const std::string& value);
    void delete_key(const std::string& key);
    void delete_all();

    const std::string& path() const { return path_; }

    // The store of the running game: "<data dir>/preferences.json". Reopened by reset().
    static Preferences& current();
    static void reset();
private:
    using Value = std::variant<int, float, std::string>;
    void save() const;
    std::string path_;
    std::map<std::string, Value> values_;
};

}  // namespace aranea::core
