#include "server/rooms/redis_worker.h"

#include <algorithm>
#include <chrono>

namespace aranea::rooms {

double RedisWorker::clock_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

RedisWorker::RedisWorker(std::unique_ptr<SharedLobby> lobby, std::size_t max_claims)
    : lobby_(std::move(lobby)), max_claims_(std::max<std::size_t>(1, max_claims)) {
    thread_ = std::thread([this] { loop(); });
}

RedisWorker::~RedisWorker() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RedisWorker::publish(const std::vector<SharedRoom>& rooms) {
    if (rooms.empty()) return;
    {
        std::lock_guard lk(mu_);
        if (publish_.empty()) publish_since_ = clock_s();
        for (const SharedRoom& r : rooms) publish_[r.version + '\n' + r.name] = r;
    }
    wake_.notify_one();
}

void RedisWorker::refresh(std::vector<SharedRoom> rooms) {
    {
        std::lock_guard lk(mu_);
        refresh_ = std::move(rooms);
        refresh_wanted_ = true;
    }
    wake_.notify_one();
}

void RedisWorker::request_snapshot() {
    {
        std::lock_guard lk(mu_);
        snapshot_wanted_ = true;
    }
    wake_.notify_one();
}

bool RedisWorker::take_snapshot(std::vector<SharedRoom>* all) {
    std::lock_guard lk(mu_);
    if (!snapshot_ready_) return false;
    snapshot_ready_ = false;
    *all = std::move(snapshot_);
    snapshot_.clear();
    return true;
}

bool RedisWorker::claim(std::uint64_t ticket, const std::string& version, const std::string& name) {
    {
        std::lock_guard lk(mu_);
        if (claims_.size() >= max_claims_) return false;
        claims_.push_back(Claim{ticket, version, name, clock_s()});
    }
    wake_.notify_one();
    return true;
}

std::vector<RedisWorker::Claimed> RedisWorker::take_claims() {
    std::lock_guard lk(mu_);
    std::vector<Claimed> out;
    out.swap(claimed_);
    return out;
}

std::size_t RedisWorker::waiting() const {
    std::lock_guard lk(mu_);
    return publish_.size() + claims_.size() + (refresh_wanted_ ? 1 : 0) + (snapshot_wanted_ ? 1 : 0);
}

double RedisWorker::lag() const {
    std::lock_guard lk(mu_);
    double oldest = 1e300;
    if (!publish_.empty()) oldest = publish_since_;
    if (!claims_.empty()) oldest = std::min(oldest, claims_.front().since);
    return oldest == 1e300 ? 0.0 : clock_s() - oldest;
}

void RedisWorker::loop() {
    std::unique_lock lk(mu_);
    while (!stop_) {
        wake_.wait_for(lk, std::chrono::milliseconds(100), [this] {
            return stop_ || !publish_.empty() || refresh_wanted_ || snapshot_wanted_ || !claims_.empty();
        });
        if (stop_) break;
        // Claims first: a player waits on each. One at a time, so the lock is never held
        // while Redis is asked.
        if (!claims_.empty()) {
            Claim c = claims_.front();
            claims_.pop_front();
            lk.unlock();
            auto owner = lobby_->claim(c.version, c.name);
            Claimed done{c.ticket, bool(owner), owner ? owner.value() : std::string()};
            lk.lock();
            claimed_.push_back(std::move(done));
            continue;
        }
        if (!publish_.empty()) {
            std::vector<SharedRoom> out;
            for (auto& [k, r] : publish_) out.push_back(r);
            publish_.clear();
            lk.unlock();
            bool sent = lobby_->publish(out);
            lk.lock();
            if (!sent) {
                // Sent again once Redis answers, unless a newer state of the room came meanwhile.
                if (publish_.empty()) publish_since_ = clock_s();
                for (auto& r : out) publish_.emplace(r.version + '\n' + r.name, r);
                wake_.wait_for(lk, std::chrono::milliseconds(250), [this] { return stop_; });
            }
            continue;
        }
        if (refresh_wanted_) {
            std::vector<SharedRoom> out = std::move(refresh_);
            refresh_.clear();
            refresh_wanted_ = false;
            lk.unlock();
            lobby_->refresh(out);
            lk.lock();
            continue;
        }
        if (snapshot_wanted_) {
            snapshot_wanted_ = false;
            lk.unlock();
            std::vector<SharedRoom> all;
            bool ok = lobby_->snapshot(&all);
            lk.lock();
            if (ok) {
                snapshot_ = std::move(all);
                snapshot_ready_ = true;
            }
        }
    }
}

}  // namespace aranea::rooms
