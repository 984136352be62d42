// Files of the persistent data directory and of the application package.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace aranea::core {

// Whole-file read; nullopt when the file is missing or unreadable.
std::optional<std::string> read_file(const std::string& path);
// At most limit bytes of path (ask one more to tell it was larger), so a huge or damaged file
// costs no more than a normal one; nullopt when it cannot be read.
std::optional<std::string> read_prefix(const std::string& path, size_t limit);
bool file_exists(const std::string& path);

// Writes to "<path>.tmp", flushes it to disk and renames it over path, so a crash or a
// full disk leaves either the old file or the new one, never a truncated one. `owner_only`
// makes it readable by this user alone from its first byte (secrets, tokens).
Status write_file_atomic(const std::string& path, std::string_view bytes, bool owner_only = false);

// Creates the directory and its parents; true when it exists afterwards.
bool make_directories(const std::string& path);

// The persistent, per-application writable directory (no trailing slash).
class DataDir {
public:
    // Uses dir when given, otherwise the platform's per-user preference path.
    static void set(const std::string& dir);
    static const std::string& path();
    // True once set() was called: a program that never chose one (a unit test) leaves the
    // user's directory alone with caches it could do without.
    static bool chosen();
};

// Read-only files shipped with the application (assets/), read through SDL's file layer so
// the same code reads inside an Android package.
class Package {
public:
    // Root of the packaged assets; relative names resolve against it.
    static void set_root(const std::string& dir);
    static const std::string& root();
    // Contents of "root/relative"; nullopt with a logged reason when absent.
    static std::optional<std::string> read(std::string_view relative);
    static bool exists(std::string_view relative);
    static std::string full_path(std::string_view relative);
};

}  // namespace aranea::core
