// Temp folders of one test process. A run killed mid-test cannot clean up after itself, so
// the next run of the same kind sweeps the folders whose process is gone.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace aranea::test {

// A new empty folder "<kind>-<pid>-<n>" in the temp folder, after sweeping "<kind>-<pid>-*"
// folders of processes that no longer exist.
inline std::filesystem::path own_temp_dir(const std::string& kind) {
    namespace fs = std::filesystem;
    static int next = 0;
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    const std::string prefix = kind + "-";
    if (next == 0) {
        for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string rest = name.substr(prefix.size());
            const auto dash = rest.find('-');
            if (dash == 0 || dash == std::string::npos || dash > 9 ||
                rest.find_first_not_of("0123456789") != dash)
                continue;
            const pid_t pid = pid_t(std::stol(rest.substr(0, dash)));
            if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
            std::error_code gone;
            fs::remove_all(it->path(), gone);
        }
    }
    fs::path dir = tmp / (prefix + std::to_string(::getpid()) + "-" + std::to_string(next++));
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir;
}

}  // namespace aranea::test
