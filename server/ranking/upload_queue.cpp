#include "server/ranking/upload_queue.h"

#include <algorithm>
#include <iterator>

namespace aranea::ranking_server {

UploadQueue::UploadQueue(Writer writer) : writer_(std::move(writer)) {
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
struct HereWait {
    bool stored = false;
    std::atomic<bool> answered{false};
};

void told_here(void* context, bool stored) {
    auto* w = static_cast<HereWait*>(context);
    w->stored = stored;
    // The last touch: the waiter's frame may end as soon as it sees this.
    w->answered.store(true, std::memory_order_release);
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
    for (;;) {
        if (me.answered.load(std::memory_order_acquire)) return me.stored;
        if (!writing_) {
            // Also past its first group, when more than a group's worth waited before it.
            write_one_group(lock);
            continue;
        }
        lock.unlock();
        for (int spin = 0; spin < kJoinSpins && writing_.load(std::memory_order_relaxed) &&
                           !me.answered.load(std::memory_order_acquire);
             ++spin)
            pause();
        lock.lock();
        group_end_.wait(lock, [&] { return me.answered.load(std::memory_order_acquire) || !writing_; });
    }
}

void UploadQueue::write_one_group(std::unique_lock<std::mutex>& lock) {
    writing_ = true;
    take_group(group_);
    ++groups_;
    lock.unlock();
    writer_(group_);
    for (QueuedUpload& u : group_) u.done(u.context, u.stored);
    group_.clear();
    lock.lock();
    writing_ = false;
    group_end_.notify_all();
    // Left for the writer thread: callers waiting here take it first if they can.
    if (!queued_.empty()) wake_.notify_one();
}

void UploadQueue::submit(QueuedUpload upload) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(upload));
        // Whoever writes now takes it along when it ends, or wakes the writer for it.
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
        write_one_group(lock);
    }
}

}  // namespace aranea::ranking_server
