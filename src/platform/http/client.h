// The asynchronous HTTP client: GETs run in the background, completions arrive between frames.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/system.h"
#include "platform/http/limits.h"
#include "platform/http/response.h"

namespace aranea::http {

using RequestId = uint64_t;   // 0 never names a request

// A world system: begin_frame polls, so completions are handled on the main thread before the
// frame's components run. Use it from one thread only.
//   RequestId id = client.get(url);
//   co_await core::wait_until([&] { return client.is_done(id); });
//   Response r = *client.take(id);
class Client : public core::System {
public:
    using Callback = std::function<void(const Response&)>;

    explicit Client(long timeout_ms = kDefaultAsyncTimeoutMs);
    ~Client() override;   // aborts what is still in flight; no callback runs
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Starts a plain GET without blocking (no redirects followed, whole transfer bounded by the
    // time-out). With on_done, the response goes to it inside a later poll(); without, it waits
    // for take(id). Even a request that cannot start completes (as a failure) in a later poll().
    RequestId get(const std::string& url, Callback on_done = {});
    // The same with per-request options (time-out, body cap, compression, entity tag).
    RequestId get(const std::string& url, const GetOptions& options, Callback on_done = {});

    // Moves every transfer on without waiting and delivers those that ended.
    void poll();
    void begin_frame(core::World&) override { poll(); }

    // Started and not yet delivered.
    bool is_pending(RequestId id) const;
    // Delivered (by a poll) and not yet taken; never true for a request with a callback.
    bool is_done(RequestId id) const;
    // The delivered response, removed from the client; nullopt while pending or when unknown.
    std::optional<Response> take(RequestId id);
    // Forgets the request: an unfinished one is aborted, its callback never runs.
    void cancel(RequestId id);
    // Requests started and not yet delivered.
    size_t in_flight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::http
