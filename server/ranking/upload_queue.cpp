#include "server/ranking/upload_queue.h"

#include <algorithm>
#include <iterator>

namespace aranea::ranking_server {

UploadQueue::UploadQueue(Writer writer) : writer_(std::move(writer)) {
    queued_.reserve(kMaxUploadGroup);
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

std::optional<bool> UploadQueue::write_now(QueuedUpload&& upload) {
    std::vector<QueuedUpload> group;
    group.reserve(1);
    for (int spin = 0;;) {
        {
            std::lock_guard lock(mutex_);
            // Others waiting: they are the writer's group, and this one joins them (a loop
            // thread writing a group would hold its other connections for all of it).
            if (stopping_ || !queued_.empty()) return std::nullopt;
            if (!writing_) {
                writing_ = true;
                ++groups_;
                break;
            }
        }
        if (spin >= kWriteNowSpins) return std::nullopt;
        while (writing_.load(std::memory_order_relaxed) && spin++ < kWriteNowSpins) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    group.push_back(std::move(upload));
    writer_(group);
    bool more;
    {
        std::lock_guard lock(mutex_);
        writing_ = false;
        more = !queued_.empty();
    }
    // What came meanwhile is the writer's: this thread has its own requests to serve.
    if (more) wake_.notify_one();
    return group.back().stored;
}

void UploadQueue::submit(QueuedUpload upload) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(upload));
        // A writing caller hands the rest over when it ends; a writing writer finds it itself.
        wake = queued_.size() == 1 && !writing_;
    }
    if (wake) wake_.notify_one();
}

uint64_t UploadQueue::groups() const {
    std::lock_guard lock(mutex_);
    return groups_;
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
    std::vector<QueuedUpload> group;
    group.reserve(kMaxUploadGroup);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !writing_ && (stopping_ || !queued_.empty()); });
        if (queued_.empty()) return;   // stopping, and everything written
        writing_ = true;
        take_group(group);
        ++groups_;
        lock.unlock();
        writer_(group);
        for (QueuedUpload& u : group) u.done(u.context, u.stored);
        group.clear();
        lock.lock();
        writing_ = false;
    }
}

}  // namespace aranea::ranking_server
