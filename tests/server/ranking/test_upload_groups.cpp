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

// Callers that come while a group is written wait in place and share the next group with the
// suspended connections' uploads queued meanwhile; each gets its own answer, once.
TEST(UploadQueue, WhatComesWhileAGroupIsWrittenIsTheNextGroupEachAnsweredOnce) {
    RecordingWriter writer;
    writer.hold = true;
    Answers answers;
    constexpr int kQueued = 20, kCallers = 30;
    std::vector<AnswerSlot> slots;
    for (int i = 0; i < kQueued; ++i) slots.push_back({&answers, 100 + i});
    std::vector<std::optional<bool>> here(kCallers);
    std::optional<bool> first;
    {
        UploadQueue queue([&](std::vector<QueuedUpload>& g) { writer.write(g); });
        AnswerSlot own{&answers, 7};
        std::thread caller([&] { first = queue.write_here(queued(7, &own)); });
        writer.wait_inside();   // the caller writes its upload in place, and is held there
        for (int i = 0; i < kQueued; ++i) queue.submit(queued(100 + i, &slots[i]));
        std::vector<std::thread> callers;
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([&, i] { here[i] = queue.write_here(queued(200 + i, nullptr)); });
        // Every caller waits in the queue before the group is let end.
        while (queue.queued_count() < size_t(kQueued + kCallers))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        writer.release();
        caller.join();
        for (auto& t : callers) t.join();
        std::unique_lock lock(answers.mutex);
        answers.changed.wait(lock, [&] { return answers.by_points.size() == size_t(kQueued); });
        EXPECT_EQ(answers.by_points.count(7), 0u) << "an in-place upload is answered by its return value";
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(*first) << "an odd score is not stored by this writer";
    // The destructor joined the writer: every answer is in.
    ASSERT_EQ(writer.groups.size(), 2u);
    EXPECT_EQ(writer.groups[0], 1u);
    EXPECT_EQ(writer.groups[1], size_t(kQueued + kCallers)) << "the waiting uploads share one group";
    for (int i = 0; i < kQueued; ++i) {
        ASSERT_EQ(answers.by_points[100 + i].size(), 1u) << "answered once: " << 100 + i;
        EXPECT_EQ(answers.by_points[100 + i][0], (100 + i) % 2 == 0) << "its own answer: " << 100 + i;
    }
    for (int i = 0; i < kCallers; ++i) {
        ASSERT_TRUE(here[i].has_value()) << i;
        EXPECT_EQ(*here[i], (200 + i) % 2 == 0) << "its own answer: " << 200 + i;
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

// Uploads sharing transactions keep each one's own rules: the best score and trophies stay
// whatever order they come in, a bound name refuses a wrong secret, an unknown name is refused,
// a name bound to nobody takes any; and no refusal costs another upload of the group its place.
TEST_P(UploadGroupsTest, GroupedUploadsKeepTheBestAndEachOnesOwnRefusal) {
    ScratchDb db(GetParam());
    if (!db.available()) GTEST_SKIP() << db.why();
    ServiceUnderTest svc;
    std::string failed = svc.start(db.address());
    ASSERT_TRUE(failed.empty()) << failed;
    const std::string secret = "groups-install-0123456789", other = "groups-stranger-987654321";
    ASSERT_EQ(svc.register_name("keeper", secret), "1");
    ASSERT_EQ(svc.register_name("legacy"), "1");
    struct Kind { std::string name, secret, answer; int zone; };
    const Kind kinds[] = {{"keeper", secret, "true", 2},   // its owner
                          {"keeper", other, "false", 3},   // a stranger's secret: refused
                          {"nobody", secret, "false", 1},  // unknown: refused
                          {"legacy", other, "true", 4},    // bound to nobody: kept, not bound
                          {"legacy", "", "true", 4}};
    constexpr int kThreads = 16, kEach = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    const uint64_t groups_before = svc.service->store().upload_groups();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const Kind& k = kinds[size_t(t + i) % std::size(kinds)];
                // Scores rise and fall: the best is 1000 + the largest t, whatever came last.
                const long points = (i % 2 ? 1000 + t : 10 + i);
                if (svc.upload(k.name, points, 1 + t % 8, i % 2 ? 7 : 2, k.zone, k.secret) != k.answer) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    const uint64_t groups = svc.service->store().upload_groups() - groups_before;
    EXPECT_GT(groups, 0u);
    EXPECT_LT(groups, uint64_t(kThreads * kEach)) << "concurrent uploads share transactions";

    auto rows = svc.service->store().entries();
    ASSERT_TRUE(rows) << rows.why();
    ASSERT_EQ(rows.value().size(), 2u) << "no upload made a name";
    for (const auto& e : rows.value()) {
        SCOPED_TRACE(e.name);
        const int zone = e.name == "keeper" ? 2 : 4;
        EXPECT_EQ(e.points[size_t(zone - 1)], 1000 + kThreads - 1) << "the best score stays";
        EXPECT_EQ(e.trophies[size_t(zone - 1)], 7) << "the highest trophy count stays";
        for (int z = 1; z <= ranking_server::kZones; ++z) {
            if (z != zone) {
                EXPECT_EQ(e.points[size_t(z - 1)], 0) << "zone " << z << " was refused";
            }
        }
    }
    // The name bound to nobody stays so: nobody's secret took it.
    EXPECT_EQ(svc.rename("legacy", "taken", other), "3");
}

// An upload that is no record (its score, trophies and avatar no change) leaves its row and the
// document as they were: no rebuild for it; a record, or another avatar, is one.
TEST(SqliteUploads, OnlyAChangeMakesANewDocument) {
    ScratchDb db(StoreKind::sqlite);
    ASSERT_TRUE(db.available()) << db.why();
    ServiceUnderTest svc;
    ASSERT_EQ(svc.start(db.address()), "");
    ASSERT_EQ(svc.register_name("steady"), "1");
    ASSERT_EQ(svc.upload("steady", 50, 3, 4, 2), "true");
    auto rows = read_document(svc.download());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].points[1], 50);
    struct Step { long points, avatar, trophies; bool changes; };
    const Step steps[] = {{40, 3, 4, false}, {50, 3, 1, false}, {50, 3, 5, true}, {60, 3, 5, true},
                          {10, 7, 0, true}, {10, 7, 0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.points << " " << s.avatar << " " << s.trophies);
        const uint64_t before = svc.service->document_builds();
        ASSERT_EQ(svc.upload("steady", s.points, s.avatar, s.trophies, 2), "true");
        rows = read_document(svc.download());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(svc.service->document_builds(), before + (s.changes ? 1 : 0));
        EXPECT_EQ(rows[0].avatar, s.avatar);
    }
    EXPECT_EQ(rows[0].points[1], 60) << "the best score stays";
    EXPECT_EQ(rows[0].trophies[1], 5) << "the highest trophy count stays";
}

INSTANTIATE_TEST_SUITE_P(Stores, UploadGroupsTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres),
                         store_name);

}  // namespace
}  // namespace aranea::test
