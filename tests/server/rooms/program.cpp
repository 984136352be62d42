/*
 * Runs a child program with its stdout and stderr joined in one pipe and lets a test wait for its
 * output or its exit. Output is only collected while a wait call runs: both waits poll through
 * read_some, which cuts the bytes into whole lines. The destructor kills and reaps a child that is
 * still running.
 */
#include "server/rooms/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace aranea::test {

Program::Program(const std::string& path, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With the parent's write end closed, the pipe can reach end of file once the child's copies
    // are gone.
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
}

Program::~Program() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

void Program::read_some(int timeout_ms) {
    if (out_ < 0) return;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return;
    partial_.append(buf, std::size_t(n));
    std::size_t nl;
    // An unfinished last line stays in partial_ until its newline arrives: "ab\ncd" yields "ab"
    // and keeps "cd".
    while ((nl = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
}

std::string Program::wait_line(const std::string& part, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Each call searches from the first line kept, so a line that arrived earlier also matches.
    std::size_t seen = 0;
    for (;;) {
        for (; seen < lines_.size(); ++seen)
            if (lines_[seen].find(part) != std::string::npos) return lines_[seen];
        if (std::chrono::steady_clock::now() > until) return {};
        read_some(20);
    }
}

void Program::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

int Program::wait_exit(double seconds) {
    if (pid_ <= 0) return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped, so its pid may be reused; clearing it stops signal and the
            // destructor from hitting another process.
            pid_ = -1;
            read_some(0);
            // Death by signal maps above 128, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > until) return -1;
        read_some(10);
    }
}

}  // namespace aranea::test
