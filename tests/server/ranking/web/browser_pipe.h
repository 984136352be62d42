// Test support: headless Chromium driven over its debugging pipe, to ask a loaded page for
// what only layout knows (its scroll width, say).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace aranea::test {

class BrowserPipe {
public:
    // Starts exe headless with a profile under profile_dir and a window of w x h CSS pixels.
    BrowserPipe(const std::string& exe, const std::string& profile_dir, int w, int h);
    ~BrowserPipe();   // closes the browser and ends its process group
    BrowserPipe(const BrowserPipe&) = delete;
    BrowserPipe& operator=(const BrowserPipe&) = delete;

    bool ok() const { return pid_ > 0 && session_.size() > 0; }
    const std::string& why() const { return why_; }

    // Loads url in the page and waits until it has loaded (or the limit passes); false on failure.
    bool load(const std::string& url);
    // The value of a JavaScript expression (a promise: what it resolves to), evaluated by the
    // debugger in the page; the page itself runs no script.
    std::optional<nlohmann::json> evaluate(const std::string& expression);

private:
    std::optional<nlohmann::json> call(const std::string& method, nlohmann::json params, bool in_page);
    bool send(const nlohmann::json& message);
    std::optional<nlohmann::json> receive(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int to_browser_ = -1, from_browser_ = -1;
    int next_id_ = 1;
    std::string session_;
    std::string pending_;
    std::string why_;
};

}  // namespace aranea::test
