#include "app/rooms_host.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/event_log.h"
#include "platform/core/log.h"
#include "platform/net/rooms_probe.h"

namespace aranea::app {
namespace {

// Service starts found off the game thread, for the event log (never destroyed: the look-up
// thread may outlive the frame loop).
std::mutex& g_noted_mutex = *new std::mutex;
std::vector<std::string>& g_noted = *new std::vector<std::string>;

std::string beside_this_program(const std::string& name) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return name;
    return (exe.parent_path() / name).string();
}

// Forks twice so the service belongs to no game: the middle child exits at once and is reaped
// here; the grandchild leads its own session. Gives the grandchild's pid, or 0.
pid_t spawn_detached(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
    // Everything the children touch is made before the fork: after it only plain calls run.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = log.empty() ? "/dev/null" : log;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return 0;
    pid_t middle = ::fork();
    if (middle < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    if (middle == 0) {
        ::setsid();
        pid_t service = ::fork();
        if (service == 0) {
            int in = ::open("/dev/null", O_RDONLY);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (in >= 0) ::dup2(in, 0);
            if (o >= 0) {
                ::dup2(o, 1);
                ::dup2(o, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        (void)!::write(fds[1], &service, sizeof service);
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t service = 0;
    if (::read(fds[0], &service, sizeof service) != sizeof service) service = 0;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(middle, &status, 0);
    return service > 0 ? service : 0;
}

}  // namespace

RoomsHostSettings RoomsHost::from_config(const core::Config& c, const std::string& data_dir) {
    RoomsHostSettings s;
    s.address = c.get("rooms_local_address");
    if (s.address.empty()) s.address = net::kDefaultRoomsAddress;
    s.program = beside_this_program("aranea-rooms");
    if (!data_dir.empty()) s.log_path = (std::filesystem::path(data_dir) / "rooms.log").string();
    s.peer_timeout_ms = std::max(1000, c.get_int("net_peer_timeout_ms", s.peer_timeout_ms));
    return s;
}

core::Result<RoomsHostFound> RoomsHost::find_or_start(const RoomsHostSettings& s) {
    if (net::rooms_answer(s.address, s.probe_ms)) return RoomsHostFound{s.address, 0};
    if (::access(s.program.c_str(), X_OK) != 0)
        return core::Status::fail("no room service at " + s.address + " and no program " + s.program + " to start one");
    const pid_t pid = spawn_detached(s.program,
                                     {"--listen", s.address, "--peer-timeout-ms", std::to_string(s.peer_timeout_ms),
                                      "--idle-exit-s", std::to_string(s.idle_exit_s), "--stats-interval", "0",
                                      "--max-connections", "64", "--max-rooms", "64"},
                                     s.log_path);
    if (pid == 0) return core::Status::fail("cannot start " + s.program);
    // Another game may have started one at the same moment: either answers, ours or its.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(s.start_wait_s);
    while (std::chrono::steady_clock::now() < until) {
        if (net::rooms_answer(s.address, s.probe_ms)) return RoomsHostFound{s.address, int(pid)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return core::Status::fail("the room service started from " + s.program + " does not answer at " + s.address);
}

void RoomsHost::install(RoomsHostSettings s) {
    net::set_local_rooms_host([s]() -> core::Result<std::string> {
        auto r = find_or_start(s);
        if (!r) return core::Status::fail(r.why());
        if (r->pid) {
            core::log_info("rooms", "started the room service at " + r->address + " (pid " + std::to_string(r->pid) + ")");
            std::lock_guard<std::mutex> lock(g_noted_mutex);
            g_noted.push_back("{\"address\":\"" + r->address + "\",\"pid\":" + std::to_string(r->pid) + "}");
        }
        return r->address;
    });
}

void RoomsHost::flush_events() {
    std::vector<std::string> noted;
    {
        std::lock_guard<std::mutex> lock(g_noted_mutex);
        noted.swap(g_noted);
    }
    for (const auto& fields : noted) core::EventLog::write("rooms_host", fields);
}

}  // namespace aranea::app
