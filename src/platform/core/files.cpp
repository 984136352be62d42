#include "platform/core/files.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace aranea::core {

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    // An empty file sets a fail flag on s only, so it returns an empty string, not nullopt.
    if (in.bad()) return std::nullopt;
    return s.str();
}

std::optional<std::string> read_prefix(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Room for what the file holds, not for the limit: a small file read under a 1 MB limit
    // zeroed a megabyte at every start.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::string bytes;
    size_t chunk = std::min(limit, ec ? size_t(64 * 1024) : size_t(size) + 1);
    while (bytes.size() < limit && in) {
        const size_t at = bytes.size();
        bytes.resize(std::min(limit, at + std::max<size_t>(chunk, 1)));
        in.read(bytes.data() + at, static_cast<std::streamsize>(bytes.size() - at));
        if (in.bad()) return std::nullopt;
        bytes.resize(at + static_cast<size_t>(in.gcount()));
        chunk = bytes.size();   // a file that grew: double the room
    }
    return bytes;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

Status write_file_atomic(const std::string& path, std::string_view bytes, bool owner_only) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0644);
    // An older .tmp left by a crash keeps the mode it was made with.
    if (fd >= 0 && owner_only) (void)::fchmod(fd, 0600);
    if (fd < 0) return Status::fail("cannot create " + tmp + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return Status::fail("cannot write " + tmp + ": " + why);
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return Status::fail("cannot flush " + tmp + ": " + why);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return Status::fail("cannot replace " + path + ": " + why);
    }
    return Status::ok();
}

bool make_directories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The answer comes from this check, so a directory that already existed counts as success.
    return std::filesystem::is_directory(path, ec);
}

namespace {
std::string g_data_dir;
bool g_data_dir_chosen = false;
std::string g_package_root = "assets";
}  // namespace

void DataDir::set(const std::string& dir) {
    std::string d = dir;
    if (d.empty()) {
        if (char* pref = SDL_GetPrefPath("aranea", "aranea")) {
            d = pref;
            SDL_free(pref);
        } else {
            d = "./aranea-data";
        }
    }
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (!make_directories(d)) log_error("data dir", "cannot create " + d);
    g_data_dir = d;
    g_data_dir_chosen = true;
}

bool DataDir::chosen() { return g_data_dir_chosen; }

const std::string& DataDir::path() {
    if (g_data_dir.empty()) {
        set("");
        g_data_dir_chosen = false;
    }
    return g_data_dir;
}

void Package::set_root(const std::string& dir) {
    g_package_root = dir;
    while (g_package_root.size() > 1 && g_package_root.back() == '/') g_package_root.pop_back();
}

const std::string& Package::root() { return g_package_root; }

std::string Package::full_path(std::string_view relative) {
    return g_package_root + "/" + std::string(relative);
}

std::optional<std::string> Package::read(std::string_view relative) {
    const std::string path = full_path(relative);
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        log_warning("package", "cannot open " + path + ": " + SDL_GetError());
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        size_t n = SDL_RWread(rw, buf, 1, sizeof buf);
        if (n == 0) break;
        out.append(buf, n);
    }
    SDL_RWclose(rw);
    return out;
}

bool Package::exists(std::string_view relative) {
    const std::string path = full_path(relative);
    // Tested by opening through SDL just as read does, so both look in the same places.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

}  // namespace aranea::core
