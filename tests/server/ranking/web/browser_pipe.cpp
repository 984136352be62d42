#include "server/ranking/web/browser_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace aranea::test {
namespace {

constexpr auto kCallLimit = std::chrono::seconds(30);   // a hung browser fails the test, never stalls it

}  // namespace

BrowserPipe::BrowserPipe(const std::string& exe, const std::string& profile_dir, int w, int h) {
    int in[2], out[2];   // in: test -> browser (its fd 3); out: browser -> test (its fd 4)
    if (pipe2(in, O_CLOEXEC) != 0) { why_ = "pipe"; return; }
    if (pipe2(out, O_CLOEXEC) != 0) { ::close(in[0]); ::close(in[1]); why_ = "pipe"; return; }
    std::vector<std::string> args = {exe, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                     "--disable-extensions", "--disable-background-networking", "--hide-scrollbars",
                                     "--remote-debugging-pipe", "--user-data-dir=" + profile_dir,
                                     "--window-size=" + std::to_string(w) + "," + std::to_string(h), "about:blank"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        int nul = ::open("/dev/null", O_RDWR);
        // Moved clear of 3 and 4 first, so the two dup2 below cannot overwrite each other.
        int r = fcntl(in[0], F_DUPFD, 10), wfd = fcntl(out[1], F_DUPFD, 10);
        if (nul < 0 || r < 0 || wfd < 0 || dup2(r, 3) < 0 || dup2(wfd, 4) < 0 || dup2(nul, 1) < 0 || dup2(nul, 2) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_browser_ = in[1];
    from_browser_ = out[0];
    if (pid_ < 0) { why_ = "fork"; return; }
    auto target = call("Target.createTarget", {{"url", "about:blank"}}, false);
    if (!target) { why_ = "no target: " + why_; return; }
    auto attached = call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}}, false);
    if (!attached) { why_ = "cannot attach: " + why_; return; }
    session_ = (*attached)["sessionId"].get<std::string>();
    // The window flag sets the outer size; the page's own viewport is what a phone would have.
    if (!call("Emulation.setDeviceMetricsOverride",
              {{"width", w}, {"height", h}, {"deviceScaleFactor", 1}, {"mobile", w < 600}}, true)) {
        session_.clear();
        why_ = "no viewport: " + why_;
    }
}

BrowserPipe::~BrowserPipe() {
    if (pid_ > 0) {
        if (to_browser_ >= 0) send({{"id", next_id_++}, {"method", "Browser.close"}});
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, WNOHANG);
    }
    if (to_browser_ >= 0) ::close(to_browser_);
    if (from_browser_ >= 0) ::close(from_browser_);
}

bool BrowserPipe::send(const nlohmann::json& message) {
    std::string text = message.dump();
    text.push_back('\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(to_browser_, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::optional<nlohmann::json> BrowserPipe::receive(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        size_t end = pending_.find('\0');
        if (end != std::string::npos) {
            auto j = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
            pending_.erase(0, end + 1);
            if (!j.is_discarded()) return j;
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{from_browser_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
        char buf[65536];
        ssize_t n = ::read(from_browser_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        pending_.append(buf, size_t(n));
    }
}

std::optional<nlohmann::json> BrowserPipe::call(const std::string& method, nlohmann::json params, bool in_page) {
    const int id = next_id_++;
    nlohmann::json m = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (in_page) m["sessionId"] = session_;
    if (!send(m)) { why_ = "the browser closed its pipe"; return std::nullopt; }
    const auto deadline = std::chrono::steady_clock::now() + kCallLimit;
    while (auto reply = receive(deadline)) {
        if (!reply->contains("id") || (*reply)["id"] != id) continue;   // events and other answers
        if (reply->contains("error")) { why_ = (*reply)["error"].dump(); return std::nullopt; }
        return (*reply)["result"];
    }
    why_ = method + " had no answer";
    return std::nullopt;
}

bool BrowserPipe::load(const std::string& url) {
    if (!call("Page.navigate", {{"url", url}}, true)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kCallLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto state = evaluate("document.readyState === 'complete' && location.href !== 'about:blank' && document.fonts.status === 'loaded'");
        if (state && state->is_boolean() && state->get<bool>()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_ = "the page did not finish loading";
    return false;
}

std::optional<nlohmann::json> BrowserPipe::evaluate(const std::string& expression) {
    auto r = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, true);
    if (!r || !r->contains("result")) return std::nullopt;
    if (r->contains("exceptionDetails")) { why_ = (*r)["exceptionDetails"].dump(); return std::nullopt; }
    const auto& v = (*r)["result"];
    if (!v.contains("value")) return nlohmann::json();
    return v["value"];
}

}  // namespace aranea::test
