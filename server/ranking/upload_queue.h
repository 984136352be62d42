// Uploads waiting for the store's one writer, which commits them in groups: many connections'
// uploads share one transaction, and each is answered once the group is committed. When no
// group is being written, the caller writes its own in place (no thread to wake).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/ranking/input_rules.h"
#include "server/ranking/ranking_entry.h"

namespace aranea::ranking_server {

// Called once per upload with whether it is stored (committed); context is the caller's.
using UploadDone = void (*)(void* context, bool stored);

struct QueuedUpload {
    Nickname name;
    Upload upload;
    UploadDone done = nullptr;
    void* context = nullptr;
    bool stored = false;   // set by the writer, read after it returns
};

// Tries a caller makes (a processor pause apart) for an in-place write to end before it queues:
// a few uploads at once cost less waiting a moment than suspended and resumed.
inline constexpr int kWriteNowSpins = 4000;

// Largest group one transaction takes (uploads); the rest wait for the next one.
inline constexpr size_t kMaxUploadGroup = 1024;

class UploadQueue {
public:
    // Writes a group: sets each one's stored, true only once its transaction is committed.
    using Writer = std::function<void(std::vector<QueuedUpload>&)>;
    explicit UploadQueue(Writer writer);
    ~UploadQueue();   // writes what is queued, then joins the writer
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;

    // When nothing is queued and no group is being written (waiting a moment for one written
    // in place): writes upload alone on this thread and returns whether it is stored (its done
    // is not called). nullopt otherwise: upload is left untouched, for submit.
    std::optional<bool> write_now(QueuedUpload&& upload);
    // Queues one upload; its done runs on the writer thread after its group is written.
    void submit(QueuedUpload upload);
    // Groups written so far (each one transaction, or one per upload after a failed group).
    uint64_t groups() const;

private:
    void run();
    // Moves up to a group's worth of the queue into group; mutex_ held.
    void take_group(std::vector<QueuedUpload>& group);
    Writer writer_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<QueuedUpload> queued_;
    bool stopping_ = false;
    std::atomic<bool> writing_{false};   // a group is being written, by the writer or a caller (mutex_ to set)
    uint64_t groups_ = 0;
    std::thread thread_;
};

}  // namespace aranea::ranking_server
