// The key-value preference store (int, float, string), persisted in the data directory.
#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace aranea::core {

// A preferences file is read this far at most (bytes); no real store comes near it.
inline constexpr size_t kMaxPreferencesBytes = 1u << 20;
// Name of the install-secret file, beside the preferences file.
inline constexpr const char* kInstallSecretFile = "install-secret";

class Preferences {
public:
    // Opens (or starts) the store kept in the file at path. A file that cannot be read whole as
    // a store (cut short, garbage inside, larger than kMaxPreferencesBytes) is salvaged: every
    // entry read in full before the damage is kept, the file set aside as "<path>.damaged"
    // with one warning, and the salvaged store written in its place. An entry of the wrong form
    // is dropped alone (warned by key, the file copied to "<path>.damaged" first).
    explicit Preferences(std::string path);

    // Keys dropped as damaged when the file was read.
    const std::vector<std::string>& dropped_keys() const { return dropped_; }

    // The install's secret: made once from the system's random source (never the game's
    // generator), 32 hex digits, kept in its own small file beside the store (written
    // atomically), so damaged preferences never lose it. An older install's "Clave" key is
    // moved there once. Proves to the ranking service that a nickname registered from here is ours.
    std::string install_secret();
    // Where install_secret keeps it.
    std::string install_secret_path() const;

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
    // Reads the entries of a store's text: false when the text was not a whole store, after
    // keeping the entries read in full before the damage.
    bool read_entries(const std::string& text);
    std::string path_;
    std::string secret_;
    std::map<std::string, Value> values_;
    std::vector<std::string> dropped_;
};

}  // namespace aranea::core
