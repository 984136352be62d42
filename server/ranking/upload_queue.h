// Uploads waiting for the store's writer, which commits them in groups: many connections'
// uploads share one transaction, and each is answered once the group is committed. A caller
// with no group being written writes the queued ones with its own; one that comes while a group
// is written joins the next and waits for it in place, cheaper than its connection suspended
// and resumed. Uploads of suspended connections are written by a writer thread when no caller is.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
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

// A caller that blocks until its queued upload is answered: the upload's done is
// UploadWaiter::told with the waiter as its context.
class UploadWaiter {
public:
    static void told(void* context, bool stored);
    bool wait();  // blocks until told; whether the upload is stored

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool answered_ = false, stored_ = false;
};

// Tries a waiting caller makes (a processor pause apart) for its group before it sleeps: a
// group is written in tens of microseconds, far less than a sleep and a wake-up. Only as many
// callers spin at once as there are processors beside the writer's: more only keep the writer
// and the loops off theirs (none on a single processor).
inline constexpr int kJoinSpins = 4000;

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

    // Writes upload in a group and returns whether it is stored (its done is not called): on
    // this thread, with what is queued, when no group is being written; else in the next group,
    // waiting for it here (or writing it, if this caller comes first when the current one ends).
    bool write_here(QueuedUpload upload);
    // Queues one upload; its done runs on the writer thread after its group is written.
    void submit(QueuedUpload upload);
    // Groups written so far (each one transaction, or one per upload after a failed group).
    uint64_t groups() const;
    // Uploads waiting for a group now.
    size_t queued_count() const;

private:
    void run();
    // Moves up to a group's worth of the queue into group; mutex_ held.
    void take_group(std::vector<QueuedUpload>& group);
    // Writes a group taken from the queue into group_ and answers it (more while own, a
    // caller's state, is not answered), then hands writing_ on. lock holds mutex_ on entry and
    // return, released while writing; writing_ is set on entry.
    void write_groups(std::unique_lock<std::mutex>& lock, const std::atomic<int>* own);
    Writer writer_;
    const int max_spinners_;   // callers that may spin at once: the process's processors less one
    std::atomic<int> spinners_{0};
    mutable std::mutex mutex_;
    std::condition_variable wake_;       // the writer thread: uploads to write
    std::condition_variable group_end_;  // callers that sleep: their upload answered, or theirs to write
    int sleepers_ = 0;
    std::vector<QueuedUpload> queued_;
    std::vector<QueuedUpload> group_;   // the group being written: its writer's alone (writing_)
    bool stopping_ = false;
    // A group is being written, or handed to a caller to write next (mutex_ to set).
    std::atomic<bool> writing_{false};
    uint64_t groups_ = 0;
    std::thread thread_;
};

}  // namespace aranea::ranking_server
