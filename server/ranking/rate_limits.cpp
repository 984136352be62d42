#include "server/ranking/rate_limits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace aranea::ranking_server {

namespace {
// Full buckets are forgotten (a full bucket and no bucket mean the same) this often.
constexpr auto kPrunePeriod = std::chrono::seconds(60);
}  // namespace

const char* budget_name(Budget b) {
    switch (b) {
        case Budget::registration: return "register";
        case Budget::rename: return "rename";
        case Budget::upload: return "upload";
        case Budget::search: return "search";
    }
    return "?";
}

const BucketRate& RateLimitOptions::of(Budget b) const {
    switch (b) {
        case Budget::registration: return registration;
        case Budget::rename: return rename;
        case Budget::upload: return upload;
        case Budget::search: return search;
    }
    return upload;
}

RateLimitOptions RateLimitOptions::unlimited() {
    RateLimitOptions o;
    o.registration.per_second = o.rename.per_second = o.upload.per_second = o.search.per_second = 0;
    return o;
}

int seconds_until_token(double tokens, const BucketRate& rate) {
    double s = (1.0 - tokens) / rate.per_second;
    return std::max(1, static_cast<int>(std::ceil(s)));
}

RateLimits::RateLimits(RateLimitOptions options, SharedBuckets* shared) : options_(options), shared_(shared) {}

RateVerdict RateLimits::take(Budget budget, const std::string& address) {
    const BucketRate& rate = options_.of(budget);
    if (!rate.limited()) return {};
    if (shared_)
        if (auto v = shared_->take(budget, address, rate)) return *v;
    // The shared place out of reach: each service still keeps its own budget.
    return take_local(budget, address, rate);
}

RateVerdict RateLimits::take_local(Budget budget, const std::string& address, const BucketRate& rate) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    if (now - last_prune_ > kPrunePeriod) prune(now);
    auto [it, fresh] = buckets_[static_cast<int>(budget)].try_emplace(address);
    Bucket& b = it->second;
    if (fresh) {
        b.tokens = rate.burst;
    } else {
        double elapsed = std::chrono::duration<double>(now - b.at).count();
        b.tokens = std::min(rate.burst, b.tokens + elapsed * rate.per_second);
    }
    b.at = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return {};
    }
    return {false, seconds_until_token(b.tokens, rate)};
}

void RateLimits::prune(Clock::time_point now) {
    last_prune_ = now;
    for (int k = 0; k < kBudgets; ++k) {
        const BucketRate& rate = options_.of(static_cast<Budget>(k));
        for (auto it = buckets_[k].begin(); it != buckets_[k].end();) {
            double elapsed = std::chrono::duration<double>(now - it->second.at).count();
            if (it->second.tokens + elapsed * rate.per_second >= rate.burst) it = buckets_[k].erase(it);
            else ++it;
        }
    }
}

size_t RateLimits::held() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& m : buckets_) n += m.size();
    return n;
}

std::string client_key(const ::sockaddr* addr) {
    if (!addr) return "?";
    char text[INET6_ADDRSTRLEN] = {};
    if (addr->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
        return text;
    }
    if (addr->sa_family == AF_INET6) {
        in6_addr a = reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr;
        // A v4-mapped peer is that v4 address; any other keeps its first 64 bits only.
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            in_addr v4;
            std::memcpy(&v4, a.s6_addr + 12, 4);
            inet_ntop(AF_INET, &v4, text, sizeof text);
            return text;
        }
        std::fill(a.s6_addr + 8, a.s6_addr + 16, 0);
        inet_ntop(AF_INET6, &a, text, sizeof text);
        return std::string(text) + "/64";
    }
    return "?";
}

}  // namespace aranea::ranking_server
