// The asynchronous client: completions delivered by poll (and by the world's frame), network
// errors told apart from error statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/http/loopback.h"

namespace aranea::http {
namespace {

// Polls until the request is delivered or about five seconds pass.
bool poll_until_done(Client& c, RequestId id) {
    // The bound is 1000 rounds of 5 ms sleep. A false result means the request was still pending
    // after that, so a lost completion fails the test instead of hanging it.
    for (int i = 0; i < 1000 && c.is_pending(id); ++i) {
        c.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !c.is_pending(id);
}

// A refused connection ends with ok false and status 0, while a 503 ends with ok true, because the
// server did answer. Callers need both fields to tell the two apart.
TEST(AsyncClient, NetworkErrorAndErrorStatusAreDifferentCompletions) {
    test::LoopbackServer server;
    Client client(5000);
    RequestId refused = client.get("http://127.0.0.1:" + std::to_string(test::closed_port()) + "/x");
    RequestId busy = client.get(server.url("/busy"));
    RequestId fine = client.get(server.url("/text"));
    EXPECT_EQ(client.in_flight(), 3u);
    EXPECT_FALSE(client.take(busy)) << "nothing is delivered before a poll";
    // One poll may deliver several requests, so a later id can already be done when its turn
    // comes; the helper then returns true at once.
    for (RequestId id : {refused, busy, fine}) ASSERT_TRUE(poll_until_done(client, id));
    EXPECT_EQ(client.in_flight(), 0u);

    auto r = client.take(refused);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_FALSE(r->error.empty());
    EXPECT_EQ(r->status, 0);

    auto b = client.take(busy);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->ok) << b->error;
    EXPECT_EQ(b->status, 503);
    EXPECT_EQ(b->body, "come back later");

    auto f = client.take(fine);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, 200);
    EXPECT_EQ(f->body, "hello");
    // The first take removed the stored response, so a second one for the same id yields nothing.
    EXPECT_FALSE(client.take(fine)) << "a response is taken once";
}

TEST(AsyncClient, CallbacksRunInsidePollAndMayStartNewRequests) {
    test::LoopbackServer server;
    Client client;
    std::vector<std::string> seen;
    RequestId second = 0;
    // The callback runs inside poll and calls get on the same client, so the client must tolerate
    // its set of requests growing during delivery. The new id goes into second, which is still 0
    // until then.
    RequestId first = client.get(server.url("/missing"), [&](const Response& r) {
        seen.push_back(std::to_string(r.status) + " " + r.body);
        second = client.get(server.url("/text"), [&](const Response& r2) { seen.push_back(r2.body); });
    });
    EXPECT_TRUE(seen.empty()) << "get never completes synchronously";
    ASSERT_TRUE(poll_until_done(client, first));
    // The nested get has run by now, because the callback fires before the first request stops
    // being pending.
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(poll_until_done(client, second));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "404 no such page");
    EXPECT_EQ(seen[1], "hello");
    EXPECT_FALSE(client.is_done(first)) << "a request with a callback keeps nothing to take";
}

// An unsupported scheme is not reported from get itself: the caller still receives an id, and the
// failure comes through the callback like any other completion.
TEST(AsyncClient, ARequestThatCannotStartFailsOnTheNextPoll) {
    Client client;
    int calls = 0;
    Response got;
    // The response is copied into got so that it can be checked after the callback has returned.
    RequestId id = client.get("ftp://127.0.0.1/file", [&](const Response& r) { ++calls; got = r; });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(poll_until_done(client, id));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.empty());
}

// Both requests go to a peer that never replies, under the same 200 ms limit. One is left to time
// out; the other is cancelled after a first poll and must stay quiet.
TEST(AsyncClient, TimesOutOnASilentPeerAndCancelSilencesARequest) {
    test::SilentListener silent;
    Client client(200);
    std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/x";
    RequestId timed = client.get(url);
    bool cancelled_called = false;
    RequestId cancelled = client.get(url, [&](const Response&) { cancelled_called = true; });
    client.poll();
    client.cancel(cancelled);
    EXPECT_FALSE(client.is_pending(cancelled));
    ASSERT_TRUE(poll_until_done(client, timed));
    auto r = client.take(timed);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find("timed out"), std::string::npos) << r->error;
    // The twin request has timed out by now, so a time-out for the cancelled one would be due as
    // well; these extra polls give it a chance to show up.
    for (int i = 0; i < 20; ++i) client.poll();
    EXPECT_FALSE(cancelled_called);
}

TEST(AsyncClient, DestroyingTheClientWithRequestsInFlightIsSafe) {
    test::SilentListener silent;
    bool called = false;
    {
        // The inner scope destroys the client while its request is unanswered. The flag and the
        // listener are declared outside, so both outlive it.
        Client client;
        client.get("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", [&](const Response&) { called = true; });
        client.poll();
    }
    EXPECT_FALSE(called);
}

// A component's timed sequence waits for its request; the world's frame drives the client.
class Fetcher : public core::ComponentOf<Fetcher> {
public:
    std::string url;
    std::string outcome;
    // The url is read once the sequence runs, so it has to be set before start() is called.
    void start() override { start_sequence(fetch()); }
    core::Sequence fetch() {
        Client* c = world().system<Client>();
        RequestId id = c->get(url);
        // The sequence resumes only once the response is stored. The request is made without a
        // callback, since one with a callback would leave nothing for take to return.
        co_await core::wait_until([c, id] { return c->is_done(id); });
        auto r = c->take(id);
        // Any answered request is recorded with its status, so a 503 gives "503:come back later"
        // and not "network error".
        outcome = r && r->ok ? std::to_string(r->status) + ":" + r->body : "network error";
    }
};

TEST(AsyncClient, AsAWorldSystemItDeliversBetweenFrames) {
    test::LoopbackServer server;
    core::World world;
    world.add_system<Client>();
    core::Object* o = world.create("fetcher");
    auto* f = o->add<Fetcher>();
    f->url = server.url("/busy");
    // No poll is called here: ticking the world has to drive both the client and the waiting
    // sequence. An outcome still empty after 1000 frames fails the check below.
    for (int i = 0; i < 1000 && f->outcome.empty(); ++i) {
        world.tick(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(f->outcome, "503:come back later");
}

}  // namespace
}  // namespace aranea::http
