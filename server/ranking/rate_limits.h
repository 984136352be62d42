// Per-address token buckets for the three writes and the name searches, so one client cannot
// flood the ranking nor make it render pages as fast as it asks.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

struct sockaddr;

namespace aranea::ranking_server {

enum class Budget { registration = 0, rename = 1, upload = 2, search = 3 };
inline constexpr int kBudgets = 4;
const char* budget_name(Budget b);

// One budget: a bucket of burst tokens refilled at per_second; per_second <= 0 means unlimited.
struct BucketRate {
    double per_second = 0;   // tokens per second
    double burst = 1;        // bucket size, tokens
    bool limited() const { return per_second > 0; }
};

// Defaults no player meets: a few names an hour, an upload a second with a burst, a search
// every half second with a burst (a person types and reads between two).
struct RateLimitOptions {
    BucketRate registration{5.0 / 3600.0, 5};   // 5 an hour, 5 at once
    BucketRate rename{10.0 / 3600.0, 5};        // 10 an hour, 5 at once
    BucketRate upload{1.0, 20};                 // 1 a second, 20 at once
    BucketRate search{2.0, 30};                 // 2 a second, 30 at once
    const BucketRate& of(Budget b) const;
    static RateLimitOptions unlimited();
};

// What a request costs: allowed, or refused for retry_after_s seconds (at least 1).
struct RateVerdict {
    bool allowed = true;
    int retry_after_s = 0;
};

// Where buckets live when several services must share them (a database); the in-memory
// buckets below are used otherwise.
class SharedBuckets {
public:
    virtual ~SharedBuckets() = default;
    // Takes one token of budget for address; nullopt when the shared place cannot be reached.
    virtual std::optional<RateVerdict> take(Budget budget, const std::string& address, const BucketRate& rate) = 0;
};

class RateLimits {
public:
    explicit RateLimits(RateLimitOptions options, SharedBuckets* shared = nullptr);
    // Takes one token of budget for address (see client_key); safe from many threads.
    RateVerdict take(Budget budget, const std::string& address);
    // False when budget has no limit (take then always allows).
    bool limited(Budget budget) const { return options_.of(budget).limited(); }
    // Buckets held in memory (for tests of the pruning).
    size_t held() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    RateVerdict take_local(Budget budget, const std::string& address, const BucketRate& rate);
    void prune(Clock::time_point now);
    RateLimitOptions options_;
    SharedBuckets* shared_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_[kBudgets];
    Clock::time_point last_prune_{};
};

// The key of a peer: an IPv4 address whole, an IPv6 one by its /64 (one subscriber's block).
std::string client_key(const ::sockaddr* addr);

// Seconds until a bucket holding tokens (< 1) gets its next token at rate.
int seconds_until_token(double tokens, const BucketRate& rate);

}  // namespace aranea::ranking_server
