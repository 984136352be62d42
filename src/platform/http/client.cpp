/*
 * Drives many GETs through one curl multi handle without blocking. get() files each request under
 * a fresh id in pending, and poll() moves the transfers on, collects those that ended and delivers
 * each one, either to its callback or into done, where take() picks it up. Nothing advances
 * between polls, so poll() must be called regularly.
 */
#include "platform/http/client.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/http/transfer.h"

namespace aranea::http {

struct Client::Impl {
    struct Request {
        std::unique_ptr<detail::Transfer> transfer;   // null when it could not start
        Callback on_done;
        std::optional<Response> failed_to_start;
    };
    CURLM* multi = nullptr;
    long timeout_ms = kDefaultAsyncTimeoutMs;
    RequestId next_id = 1;
    std::map<RequestId, Request> pending;
    // curl reports a finished transfer by its easy handle; this map leads back to the request id.
    std::unordered_map<CURL*, RequestId> by_handle;
    // A response stays here until take() or cancel() removes it.
    std::map<RequestId, Response> done;

    // The easy handle must leave the multi set before erase() frees the Transfer that holds it.
    // The erase also ends the life of r, so callers move out whatever they still need first.
    void drop(RequestId id, Request& r) {
        if (r.transfer) {
            curl_multi_remove_handle(multi, r.transfer->easy);
            by_handle.erase(r.transfer->easy);
        }
        pending.erase(id);
    }
};

Client::Client(long timeout_ms) : impl_(std::make_unique<Impl>()) {
    detail::ensure_curl_initialised();
    impl_->multi = curl_multi_init();
    impl_->timeout_ms = timeout_ms;
    if (!impl_->multi) core::log_error("http client", "cannot create the transfer set");
}

Client::~Client() {
    // Handles are detached first, then their transfers freed, and the multi handle is cleaned up
    // last.
    for (auto& [id, r] : impl_->pending)
        if (r.transfer) curl_multi_remove_handle(impl_->multi, r.transfer->easy);
    impl_->pending.clear();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

RequestId Client::get(const std::string& url, Callback on_done) {
    GetOptions o;
    o.timeout_ms = impl_->timeout_ms;
    return get(url, o, std::move(on_done));
}

RequestId Client::get(const std::string& url, const GetOptions& options, Callback on_done) {
    RequestId id = impl_->next_id++;
    Impl::Request req;
    req.on_done = std::move(on_done);
    auto t = std::make_unique<detail::Transfer>();
    std::string why;
    if (!impl_->multi) {
        why = "no transfer set";
    } else if (t->prepare(url, options, why)) {
        if (curl_multi_add_handle(impl_->multi, t->easy) == CURLM_OK) {
            impl_->by_handle[t->easy] = id;
            req.transfer = std::move(t);
        } else {
            why = "cannot start the transfer";
        }
    }
    // A request that failed to start is still filed as pending, so the caller gets a valid id and
    // learns of the failure from poll(), never from inside get().
    if (!req.transfer) {
        Response r;
        r.error = why;
        req.failed_to_start = std::move(r);
    }
    impl_->pending.emplace(id, std::move(req));
    return id;
}

void Client::poll() {
    // Collected first, delivered after: a callback may start or cancel requests.
    std::vector<std::pair<RequestId, Response>> finished;
    for (auto& [id, r] : impl_->pending)
        if (r.failed_to_start) finished.emplace_back(id, std::move(*r.failed_to_start));

    if (impl_->multi && !impl_->by_handle.empty()) {
        int running = 0;
        curl_multi_perform(impl_->multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = impl_->by_handle.find(msg->easy_handle);
            if (it == impl_->by_handle.end()) continue;
            RequestId id = it->second;
            auto& req = impl_->pending.at(id);
            // The result is read while the handle is still in the set, since removing it would
            // invalidate msg.
            finished.emplace_back(id, req.transfer->finish(msg->data.result));
        }
    }

    for (auto& [id, response] : finished) {
        auto it = impl_->pending.find(id);
        // A callback delivered earlier in this loop may have cancelled this request, in which case
        // its response is discarded.
        if (it == impl_->pending.end()) continue;
        // The callback is moved out because drop() destroys the request. Dropping before the call
        // means the callback already sees its own id as no longer pending and may freely call
        // get() or cancel().
        Callback cb = std::move(it->second.on_done);
        impl_->drop(id, it->second);
        if (cb) cb(response);
        else impl_->done.emplace(id, std::move(response));
    }
}

bool Client::is_pending(RequestId id) const { return impl_->pending.count(id) != 0; }

bool Client::is_done(RequestId id) const { return impl_->done.count(id) != 0; }

std::optional<Response> Client::take(RequestId id) {
    auto it = impl_->done.find(id);
    if (it == impl_->done.end()) return std::nullopt;
    Response r = std::move(it->second);
    impl_->done.erase(it);
    return r;
}

void Client::cancel(RequestId id) {
    impl_->done.erase(id);
    auto it = impl_->pending.find(id);
    if (it != impl_->pending.end()) impl_->drop(id, it->second);
}

size_t Client::in_flight() const { return impl_->pending.size(); }

}  // namespace aranea::http
