// The aranea-ranking program: options, the printed address, the access log, clean shutdown.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/blocking_get.h"
#include "server/ranking/ranking_store.h"
#include "server/ranking/service_fixture.h"

namespace aranea::test {
namespace {

// A child process with its stdout and stderr on pipes.
class Program {
public:
    // Runs the ARANEA_RANKING_EXE binary with args appended after its own path. If a pipe cannot
    // be made or fork fails, pid_ stays at -1 and started() reports false.
    explicit Program(std::vector<std::string> args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Descriptors 1 and 2 take over the write ends first. The four pipe descriptors are
            // then closed, so the program holds its output pipes through stdout and stderr alone
            // and its exit ends both streams.
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]); close(err[0]); close(out[1]); close(err[1]);
            // The pointers refer to exe and args, which stay alive until execv replaces the
            // process image; execv needs the null entry at the end.
            std::vector<char*> argv;
            std::string exe = ARANEA_RANKING_EXE;
            argv.push_back(exe.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            // Reached when execv failed. _exit skips the exit handlers and buffers copied from the
            // test process, and 127 differs from the 0, 1 and 2 the tests expect.
            _exit(127);
        }
        // The parent must drop its copies of the write ends, or reads on out_ and err_ would never
        // see end of stream after the child exits.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Program() {
        // A child that finish() has already collected must not be signalled again, because its
        // process number may belong to another process by then.
        if (pid_ > 0 && !reaped_) { kill(pid_, SIGKILL); waitpid(pid_, nullptr, 0); }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    bool started() const { return pid_ > 0; }
    // One line of stdout, waiting at most timeout_ms; empty when none came.
    std::string read_line(int timeout_ms) {
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            // Polling in 50 ms slices lets the loop notice the deadline. Reading one byte at a
            // time leaves whatever follows the newline in the pipe.
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c;
            if (read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        // On end of stream or time-out the part read so far is returned, without a newline.
        return line;
    }
    // Exit code after the signal (or on its own), waiting at most timeout_ms; -1 if it hangs.
    int finish(int signal_number, int timeout_ms) {
        // Zero sends nothing and just waits, for programs that are expected to exit by themselves.
        if (signal_number) kill(pid_, signal_number);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                // A death by signal is mapped above 128, as shells do: SIGKILL, number 9, gives
                // 137. It cannot be mistaken for a clean exit 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }
    std::string all_stderr() {
        std::string s;
        char buf[4096];
        // Non-blocking mode makes the read loop end once the pipe is empty, even if the child
        // still runs. Call it after finish() to get the complete output.
        fcntl(err_, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
        return s;
    }
private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool reaped_ = false;
};

int port_of(const std::string& line) {
    std::smatch m;
    static const std::regex re("listening on 127\\.0\\.0\\.1:([0-9]+)");
    return std::regex_search(line, m, re) ? std::stoi(m[1]) : 0;
}

TEST(RankingProgram, ServesOnAPickedPortLogsWithoutQueriesAndStopsOnSignals) {
    // Both signals must lead to the same clean exit, so the whole run is repeated with a new
    // database and a new process.
    for (int sig : {SIGTERM, SIGINT}) {
        ScratchDb db(StoreKind::sqlite);
        Program p({"--listen", "127.0.0.1:0", "--db", db.address()});
        ASSERT_TRUE(p.started());
        std::string line = p.read_line(10000);
        int port = port_of(line);
        ASSERT_GT(port, 0) << "printed: " << line;
        std::string base = "http://127.0.0.1:" + std::to_string(port);
        EXPECT_EQ(http::get_blocking(base + "/health", 5000).body, "ok");
        EXPECT_EQ(http::get_blocking(base + "/wp-vrk/rankingreg.php?name=hidden%20name", 5000).body, "1");
        EXPECT_EQ(p.finish(sig, 10000), 0) << "signal " << sig;
        // Read after the exit, when no more log lines can be added.
        std::string log = p.all_stderr();
        EXPECT_NE(log.find("GET /health 200"), std::string::npos) << log;
        EXPECT_NE(log.find("GET /wp-vrk/rankingreg.php 200"), std::string::npos) << log;
        EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
        EXPECT_FALSE(http::get_blocking(base + "/health", 2000).ok) << "still serving after the signal";
    }
}

// Slow peers hold connections open at the moment of the signal; the program still stops (the
// bound is generous: what matters is that it does not wait on them).
TEST(RankingProgram, StopsOnSigtermWhileSlowClientsAreConnected) {
    ScratchDb db(StoreKind::sqlite);
    Program p({"--listen", "127.0.0.1:0", "--db", db.address(), "--quiet"});
    // The address line doubles as the readiness signal: once it is printed, the port to connect to
    // is known.
    int port = port_of(p.read_line(10000));
    ASSERT_GT(port, 0);
    std::vector<int> slow;
    for (int i = 0; i < 200; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // No blank line ends these headers, so the request stays incomplete and the server keeps
        // waiting for the rest. The send below leaves out the literal's closing NUL.
        const char start[] = "GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        ASSERT_GT(send(fd, start, sizeof start - 1, MSG_NOSIGNAL), 0);
        slow.push_back(fd);
    }
    // Every slow one is inside the server before the signal.
    EXPECT_EQ(http::get_blocking("http://127.0.0.1:" + std::to_string(port) + "/health", 10000).body, "ok");
    EXPECT_EQ(p.finish(SIGTERM, 10000), 0);
    for (int fd : slow) close(fd);
}

TEST(RankingProgram, RefusesBadOptionsAndABusyPort) {
    ScratchDb db(StoreKind::sqlite);
    for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "nocolon"},
                                         {"--listen", "127.0.0.1:70000"},
                                         {"--listen"},
                                         {"--threads", "0"},
                                         {"--tls-cert", "only-one-of-two.pem"},
                                         {"--upload-per-second", "-1"},
                                         {"--rebuild-ms", "soon"},
                                         {"--frobnicate"}}) {
        Program p(bad);
        EXPECT_EQ(p.finish(0, 10000), 2) << bad[0];
    }
    Program first({"--listen", "127.0.0.1:0", "--db", db.address(), "--quiet"});
    int port = port_of(first.read_line(10000));
    ASSERT_GT(port, 0);
    ScratchDb other(StoreKind::sqlite);
    Program second({"--listen", "127.0.0.1:" + std::to_string(port), "--db", other.address()});
    EXPECT_EQ(second.finish(0, 10000), 1) << "the port is taken";
    EXPECT_NE(second.all_stderr().find("cannot listen"), std::string::npos);
    EXPECT_EQ(first.finish(SIGTERM, 10000), 0);
    EXPECT_EQ(first.all_stderr().find("GET "), std::string::npos) << "--quiet still logged";
}

// --tls-cert and --tls-key: the program serves HTTPS with them (a certificate made here).
TEST(RankingProgram, ServesHttpsWithACertificateAndKey) {
    const std::string dir = ::testing::TempDir() + "/aranea-program-tls-" + std::to_string(getpid());
    ASSERT_EQ(std::system(("mkdir -p " + dir + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                           " -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                           dir + "/k.pem -out " + dir + "/c.pem >/dev/null 2>&1").c_str()),
              0);
    {
        ScratchDb db(StoreKind::sqlite);
        Program p({"--listen", "127.0.0.1:0", "--db", db.address(), "--quiet", "--tls-cert", dir + "/c.pem",
                   "--tls-key", dir + "/k.pem"});
        std::string line = p.read_line(10000);
        int port = port_of(line);
        ASSERT_GT(port, 0) << line;
        EXPECT_NE(line.find("https"), std::string::npos) << line;
        http::GetOptions o;
        o.timeout_ms = 5000;
        o.ca_file = dir + "/c.pem";
        http::Response r = http::get_blocking("https://127.0.0.1:" + std::to_string(port) + "/health", o);
        EXPECT_EQ(r.body, "ok") << r.error;
        EXPECT_EQ(p.finish(SIGTERM, 10000), 0);
        Program missing({"--listen", "127.0.0.1:0", "--db", db.address(), "--tls-cert", dir + "/none.pem",
                         "--tls-key", dir + "/k.pem"});
        EXPECT_EQ(missing.finish(0, 10000), 1);
    }
    std::system(("rm -rf " + dir).c_str());
}

// Killed without warning while many clients upload: every upload the program answered "true"
// is in the store when it is opened again (an answer comes only after its group's commit).
class RankingProgramKill : public ::testing::TestWithParam<StoreKind> {};

TEST_P(RankingProgramKill, AcknowledgedUploadsSurviveKillNine) {
    ScratchDb db(GetParam());
    if (!db.available()) GTEST_SKIP() << db.why();
    constexpr int kClients = 16;
    for (int round = 0; round < 2; ++round) {
        Program p({"--listen", "127.0.0.1:0", "--db", db.address(), "--quiet", "--upload-per-second", "0",
                   "--register-per-hour", "0"});
        int port = port_of(p.read_line(10000));
        ASSERT_GT(port, 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/wp-vrk/";
        auto player = [&](int c) { return "victim" + std::to_string(c); };
        if (round == 0) {
            for (int c = 0; c < kClients; ++c)
                ASSERT_EQ(http::get_blocking(base + "rankingreg.php?name=" + player(c), 5000).body, "1");
        }
        std::atomic<int> acknowledged{0};
        std::vector<long> last_true(kClients, 0);
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                // Scores rise from where the round starts: a stored score at least the last
                // acknowledged one means nothing acknowledged was lost.
                for (long points = 1 + round * 1000000L;; ++points) {
                    http::Response r = http::get_blocking(base + "ranking.php?name=" + player(c) + "&puntos=" +
                                                              std::to_string(points) + "&avatar=1&cofres=1&campo=" +
                                                              std::to_string(1 + c % 5),
                                                          2000);
                    if (!r.ok) return;   // killed
                    if (r.body == "true") {
                        last_true[c] = points;
                        ++acknowledged;
                    }
                }
            });
        while (acknowledged.load() < 300 * (round + 1)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(p.finish(SIGKILL, 10000), 128 + SIGKILL);
        for (auto& t : clients) t.join();

        auto store = ranking_server::open_store(db.address());
        ASSERT_TRUE(store) << store.why();
        auto rows = store.value()->entries();
        ASSERT_TRUE(rows) << rows.why();
        ASSERT_EQ(rows.value().size(), size_t(kClients));
        for (const auto& e : rows.value()) {
            const int c = std::stoi(e.name.substr(6));
            EXPECT_GE(e.points[c % 5], last_true[c]) << e.name << " lost an acknowledged upload (round " << round << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, RankingProgramKill, ::testing::Values(StoreKind::sqlite, StoreKind::postgres),
                         store_name);

}  // namespace
}  // namespace aranea::test
