// The key-value preference store (int, float, string), persisted in the data directory.
#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace aranea::core {

// A preferences file larger than this is not read (bytes); no real store comes near it.
inline constexpr size_t kMaxPreferencesBytes = 1u << 20;

class Preferences {
public:
    // Opens (or starts) the store kept in the file at path. A file that is no store at all, or
    // is larger than kMaxPreferencesBytes, is set aside as "<path>.damaged" with one warning
    // and the store starts empty; an entry of the wrong form is dropped alone (warned by key,
    // the file copied to "<path>.damaged" first) and every other key is kept.
    explicit Preferences(std::string path);

    // Keys dropped as damaged when the file was read.
    const std::vector<std::string>& dropped_keys() const { return dropped_; }

    // The install's secret: made once from the system's random source (never the game's
    // generator), kept under "Clave", 32 hex digits. Proves to the ranking service that a
    // nickname registered from here is ours.
    std::string install_secret();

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
    std::vector<std::string> dropped_;
};

}  // namespace aranea::core
