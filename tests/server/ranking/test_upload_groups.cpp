// Uploads committed in groups: the queue's hand-over between callers and its writer, and the
// service answering every upload only once its group is stored, also while it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "server/ranking/service_fixture.h"
#include "server/ranking/upload_queue.h"

namespace aranea::test {
namespace {

using ranking_server::QueuedUpload;
using ranking_server::UploadQueue;

// A writer that stores even scores only, records each group's size, and can be held inside a
// group until released.
struct RecordingWriter {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> groups;
    bool hold = false;
    bool inside = false;

    void write(std::vector<QueuedUpload>& group) {
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !hold; });
        for (QueuedUpload& u : group) u.stored = u.upload.points % 2 == 0;
        groups.push_back(group.size());
        inside = false;
    }
    void wait_inside() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inside; });
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }
};

// What each queued upload was answered, by its score.
struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int64_t, std::vector<bool>> by_points;
    static void done(void* context, bool stored);
};

struct AnswerSlot {
    Answers* answers;
    int64_t points;
};

void Answers::done(void* context, bool stored) {
    auto* slot = static_cast<AnswerSlot*>(context);
    std::lock_guard lock(slot->answers->mutex);
    slot->answers->by_points[slot->points].push_back(stored);
    slot->answers->changed.notify_all();
}

QueuedUpload queued(int64_t points, AnswerSlot* slot) {
    QueuedUpload q;
    q.name.shown = "player";
    q.upload.points = points;
    q.done = &Answers::done;
    q.context = slot;
    return q;
}

TEST(UploadQueue, WhatComesWhileAGroupIsWrittenIsTheNextGroupEachAnsweredOnce) {
    RecordingWriter writer;
    writer.hold = true;
    Answers answers;
    constexpr int kQueued = 50;
    std::vector<AnswerSlot> slots;
    for (int i = 0; i < kQueued; ++i) slots.push_back({&answers, 100 + i});
    {
        UploadQueue queue([&](std::vector<QueuedUpload>& g) { writer.write(g); });
        AnswerSlot own{&answers, 7};
        std::optional<bool> first;
        std::thread caller([&] { first = queue.write_now(queued(7, &own)); });
        writer.wait_inside();   // the caller writes its upload in place, and is held there
        for (int i = 0; i < kQueued; ++i) {
            QueuedUpload q = queued(100 + i, &slots[i]);
            // Busy: nothing is taken, the upload stays the caller's to queue.
            ASSERT_FALSE(queue.write_now(std::move(q)).has_value());
            EXPECT_EQ(q.upload.points, 100 + i);
            queue.submit(std::move(q));
        }
        writer.release();
        caller.join();
        ASSERT_TRUE(first.has_value());
        EXPECT_FALSE(*first) << "an odd score is not stored by this writer";
        std::unique_lock lock(answers.mutex);
        answers.changed.wait(lock, [&] { return answers.by_points.size() == size_t(kQueued); });
        EXPECT_EQ(answers.by_points.count(7), 0u) << "the in-place upload is answered by its return value";
    }
    // The destructor joined the writer: every answer is in.
    ASSERT_EQ(writer.groups.size(), 2u);
    EXPECT_EQ(writer.groups[0], 1u);
    EXPECT_EQ(writer.groups[1], size_t(kQueued)) << "the waiting uploads share one group";
    for (int i = 0; i < kQueued; ++i) {
        ASSERT_EQ(answers.by_points[100 + i].size(), 1u) << "answered once: " << 100 + i;
        EXPECT_EQ(answers.by_points[100 + i][0], (100 + i) % 2 == 0) << "its own answer: " << 100 + i;
    }
}

TEST(UploadQueue, ClosingWritesWhatIsStillQueuedAndGroupsAreBounded) {
    RecordingWriter writer;
    writer.hold = true;
    Answers answers;
    const size_t queued_count = ranking_server::kMaxUploadGroup + 10;
    std::vector<AnswerSlot> slots;
    for (size_t i = 0; i < queued_count; ++i) slots.push_back({&answers, int64_t(2 * i)});
    {
        UploadQueue queue([&](std::vector<QueuedUpload>& g) { writer.write(g); });
        AnswerSlot first{&answers, -2};
        queue.submit(queued(-2, &first));
        writer.wait_inside();
        for (size_t i = 0; i < queued_count; ++i) queue.submit(queued(int64_t(2 * i), &slots[i]));
        writer.release();
    }
    size_t answered = 0;
    for (auto& [points, got] : answers.by_points) {
        EXPECT_EQ(got, std::vector<bool>{true}) << points;
        answered += got.size();
    }
    EXPECT_EQ(answered, queued_count + 1);
    ASSERT_EQ(writer.groups.size(), 3u);
    EXPECT_EQ(writer.groups[1], ranking_server::kMaxUploadGroup);
    EXPECT_EQ(writer.groups[2], 10u);
}

// Threads upload rising scores; the service stops under them. Every upload answered "true" is
// stored, and stop returns although connections were waiting for the writer.
class UploadGroupsTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(UploadGroupsTest, EveryAcknowledgedUploadIsStoredAndStopWaitsForTheWaitingOnes) {
    ScratchDb db(GetParam());
    if (!db.available()) GTEST_SKIP() << db.why();
    ServiceUnderTest svc;
    std::string failed = svc.start(db.address());
    ASSERT_TRUE(failed.empty()) << failed;
    constexpr int kThreads = 16;
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(svc.register_name("racer " + std::to_string(t)), "1");
    std::atomic<bool> go_on{true};
    std::atomic<int> acknowledged{0};
    std::vector<long> last_true(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (long points = 1; go_on.load(); ++points) {
                std::string answer = svc.upload("racer " + std::to_string(t), points, t % 64, 1, 1 + t % 5);
                if (answer == "true") {
                    last_true[t] = points;
                    ++acknowledged;
                } else if (answer != "false") {
                    break;   // no answer: the service has stopped
                }
            }
        });
    while (acknowledged.load() < 400) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    svc.service->stop();
    go_on = false;
    for (auto& th : threads) th.join();

    auto rows = svc.service->store().entries();
    ASSERT_TRUE(rows) << rows.why();
    ASSERT_EQ(rows.value().size(), size_t(kThreads));
    for (const auto& e : rows.value()) {
        const int t = std::stoi(e.name.substr(6));
        EXPECT_GE(e.points[t % 5], last_true[t]) << e.name << " lost an acknowledged upload";
        EXPECT_GT(last_true[t], 0) << e.name << " never got an upload through";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, UploadGroupsTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres),
                         store_name);

}  // namespace
}  // namespace aranea::test
