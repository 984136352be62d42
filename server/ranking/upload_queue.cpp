#include "server/ranking/upload_queue.h"

#include <sched.h>

#include <algorithm>
#include <iterator>

namespace aranea::ranking_server {

void UploadWaiter::told(void* context, bool stored) {
    auto* w = static_cast<UploadWaiter*>(context);
    // Told under the lock: the waiter's frame may end as soon as it sees the answer.
    std::lock_guard lock(w->mutex_);
    w->stored_ = stored;
    w->answered_ = true;
    w->done_.notify_one();
}

bool UploadWaiter::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return answered_; });
    return stored_;
}

namespace {

// The processors this process may run on (1 when it cannot tell).
int usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

}  // namespace

UploadQueue::UploadQueue(Writer writer)
    : writer_(std::move(writer)), max_spinners_(usable_processors() - 1) {
    queued_.reserve(kMaxUploadGroup);
    group_.reserve(kMaxUploadGroup);
    thread_ = std::thread([this] { run(); });
}

UploadQueue::~UploadQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

namespace {

// A caller waiting in place for its upload's group.
enum : int { kWaiting = 0, kAnswered = 1, kLeads = 2 };
struct HereWait {
    bool stored = false;
    std::atomic<int> state{kWaiting};
};

void told_here(void* context, bool stored) {
    auto* w = static_cast<HereWait*>(context);
    w->stored = stored;
    // The last touch: the waiter's frame may end as soon as it sees this.
    w->state.store(kAnswered, std::memory_order_release);
}

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

bool UploadQueue::write_here(QueuedUpload upload) {
    HereWait me;
    upload.done = &told_here;
    upload.context = &me;
    std::unique_lock lock(mutex_);
    queued_.push_back(std::move(upload));
    if (writing_) {
        // Spins on its own flag: the mutex is left to the one writing.
        lock.unlock();
        int state = kWaiting;
        if (spinners_.fetch_add(1, std::memory_order_relaxed) < max_spinners_)
            for (int spin = 0; spin < kJoinSpins && (state = me.state.load(std::memory_order_acquire)) == kWaiting; ++spin)
                pause();
        spinners_.fetch_sub(1, std::memory_order_relaxed);
        lock.lock();
        if (state == kWaiting) {
            ++sleepers_;
            group_end_.wait(lock, [&] { return me.state.load(std::memory_order_acquire) != kWaiting; });
            --sleepers_;
        }
        if (me.state.load(std::memory_order_acquire) == kAnswered) return me.stored;
        // Handed over: writing_ stays set for this caller.
    } else {
        writing_ = true;
    }
    write_groups(lock, &me.state);
    return me.stored;
}

void UploadQueue::write_groups(std::unique_lock<std::mutex>& lock, const std::atomic<int>* own) {
    do {
        take_group(group_);
        ++groups_;
        lock.unlock();
        writer_(group_);
        for (QueuedUpload& u : group_) u.done(u.context, u.stored);
        group_.clear();
        lock.lock();
        // A caller whose upload lay beyond the first group writes on until it is written.
    } while (own && own->load(std::memory_order_acquire) != kAnswered && !queued_.empty());
    // The next group goes to a caller waiting in it (no thread to wake: it spins), else to the
    // writer thread.
    writing_ = false;
    for (QueuedUpload& u : queued_)
        if (u.done == &told_here) {
            writing_ = true;
            static_cast<HereWait*>(u.context)->state.store(kLeads, std::memory_order_release);
            break;
        }
    if (!writing_ && !queued_.empty()) wake_.notify_one();
    if (sleepers_ > 0) group_end_.notify_all();
}

void UploadQueue::submit(QueuedUpload upload) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(upload));
        // Whoever writes now hands it on when it ends, and what was queued before woke the
        // writer already; else the writer thread is woken for it.
        wake = queued_.size() == 1 && !writing_;
    }
    if (wake) wake_.notify_one();
}

uint64_t UploadQueue::groups() const {
    std::lock_guard lock(mutex_);
    return groups_;
}

size_t UploadQueue::queued_count() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

void UploadQueue::take_group(std::vector<QueuedUpload>& group) {
    if (queued_.size() <= kMaxUploadGroup) {
        group.swap(queued_);
        return;
    }
    auto end = queued_.begin() + static_cast<std::ptrdiff_t>(kMaxUploadGroup);
    group.assign(std::make_move_iterator(queued_.begin()), std::make_move_iterator(end));
    queued_.erase(queued_.begin(), end);
}

void UploadQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !writing_ && (stopping_ || !queued_.empty()); });
        if (queued_.empty()) return;   // stopping, and everything written
        writing_ = true;
        write_groups(lock, nullptr);
    }
}

}  // namespace aranea::ranking_server
