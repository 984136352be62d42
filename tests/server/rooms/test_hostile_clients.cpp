// Clients that break the rules: refused with a reason, cut off when they persist, and the
// players around them play on.
#include <gtest/gtest.h>

#include "platform/net/room_fixture.h"
#include "server/rooms/raw_peer.h"

namespace aranea::test {
namespace {

namespace w = aranea::wire;
using net::EventKind;
using net::Target;

// True when at least one string holds the part, so tests need not depend on the order of refusals
// or their full wording.
bool any_contains(const std::vector<std::string>& all, const std::string& part) {
    for (auto& s : all) if (s.find(part) != std::string::npos) return true;
    return false;
}

// Two honest players in a room; the test adds a hostile one.
struct Room2 {
    Shard shard;
    Peer a{"Ana007"}, b{"Bob002"};
    explicit Room2(rooms::ServiceOptions o = Shard::defaults()) : shard(o) {
        connect(a, shard.address());
        connect(b, shard.address());
        enter(a, "Zone1_1000");
        enter(b, "Zone1_1000");
    }
    // a sends a numbered series; b must get all of it, in order.
    void check_play_goes_on(int n = 30) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(a.client.call(1, "RPC_serie", Target::OthersBuffered, {std::int32_t(i)}).is_ok());
        std::vector<std::string> want;
        for (int i = 0; i < n; ++i) want.push_back("RPC_serie:" + std::to_string(i));
        auto series = [&] {
            std::vector<std::string> got;
            for (auto& c : b.calls()) if (c.rfind("RPC_serie", 0) == 0) got.push_back(c);
            return got;
        };
        ASSERT_TRUE(settle({&a, &b}, [&] { return series().size() >= want.size(); }));
        EXPECT_EQ(series(), want);
    }
};

TEST(RoomDefence, AnotherProtocolIsRefusedWithItsReason) {
    Shard shard;
    RawPeer raw(shard.address());
    ASSERT_TRUE(raw.connected());
    // Differs from the default protocol of hello(), which is 1; the nickname and version are
    // ordinary ones.
    raw.send(RawPeer::hello("Ana007", 99));
    ASSERT_TRUE(raw.wait_for(w::Body::Refusal));
    EXPECT_TRUE(any_contains(raw.refusals(), "protocol 99"));
    EXPECT_TRUE(raw.of(w::Body::Refusal)[0]->body_as_Refusal()->fatal());
    // The closing comes after the refusal, and closed() changes only while pumping, so the link
    // gets 300 ms more.
    raw.pump(300);
    EXPECT_TRUE(raw.closed());
    EXPECT_EQ(raw.close_code(), 1u);
    EXPECT_TRUE(raw.of(w::Body::Welcome).empty());
}

TEST(RoomDefence, MalformedOversizedAndUnnamedInputIsRefusedAndOthersPlayOn) {
    Room2 r;
    RawPeer raw(r.shard.address());
    ASSERT_TRUE(raw.enter("Eve666", "Zone1_1000"));
    auto valid = RawPeer::call(1, "RPC_x", std::uint8_t(Target::All));
    // The first half of a valid call: a plausible start whose offsets lead past the end.
    std::vector<std::uint8_t> truncated(valid.begin(), valid.begin() + long(valid.size() / 2));
    std::vector<std::uint8_t> garbage(64, 0xff);
    std::vector<std::uint8_t> huge = RawPeer::call(1, "RPC_x", std::uint8_t(Target::All));
    // A valid call padded with zeros to 9000 bytes. The refusal expected is about its length, not
    // its content.
    huge.resize(9000, 0);
    struct Case { std::vector<std::uint8_t> bytes; const char* reason; };
    // A null reason marks a case that is not answered with a Refusal and is checked separately
    // below.
    const Case cases[] = {
        {garbage, "malformed"},
        {truncated, "malformed"},
        {{1, 2, 3}, "malformed"},
        {huge, "longer than"},
        {RawPeer::call(1, "", std::uint8_t(Target::All)), "method name empty"},
        {RawPeer::call(1, "RPC\x1b", std::uint8_t(Target::All)), "control characters"},
        {RawPeer::call(1, "RPC_x", 9), "unknown target"},
        {RawPeer::join("Zone1_\xff"), nullptr},  // answered with a failed join
        {RawPeer::hello("again"), "not a request"},
    };
    for (const Case& c : cases) raw.send(c.bytes);
    // Nine cases but eight refusals: the bad room name is answered with JoinFailed instead.
    ASSERT_TRUE(raw.wait_for(w::Body::Refusal, 8));
    for (const Case& c : cases)
        if (c.reason) { EXPECT_TRUE(any_contains(raw.refusals(), c.reason)) << c.reason; }
    EXPECT_FALSE(raw.of(w::Body::JoinFailed).empty()) << "a room name that is not UTF-8";
    EXPECT_FALSE(raw.closed()) << "a few faults are refused, not yet punished";
    r.check_play_goes_on();
    // Exactly the 30 calls of the series; one more would mean that a hostile call got through.
    EXPECT_TRUE(r.b.calls().size() == 30u) << "nothing of the hostile input reached b";
}

TEST(RoomDefence, AuthorityOverObjectsViewsAndTargetsIsChecked) {
    Room2 r;
    // The view number returned here is what the hostile client names below when it tries to
    // stream, destroy and claim a neighbour.
    auto soldier = r.a.client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    ASSERT_TRUE(soldier.is_ok());
    // An object in another room.
    Peer far("Far001");
    connect(far, r.shard.address());
    enter(far, "Zone2_1000");
    // Views are numbered per room: the far room's second object has no twin here.
    (void)far.client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    // Its number must be unknown in the first room, otherwise the "no view" case would hit a real
    // object there.
    auto far_soldier = far.client.instantiate("Jugador2", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    ASSERT_TRUE(far_soldier.is_ok());
    // The soldier must be known to b before the attempts begin, or its survival at the end would
    // prove nothing.
    ASSERT_TRUE(settle({&r.b, &far}, [&] { return r.b.client.object(*soldier) != nullptr; }));

    RawPeer raw(r.shard.address());
    ASSERT_TRUE(raw.enter("Eve666", "Zone1_1000"));
    // Used to build a view number from the client's own actor: for actor 3, me * 1000 + 1 is 3001.
    // That case is then refused for asking for a room object, not for the number.
    int me = raw.actor();
    struct Case { std::vector<std::uint8_t> bytes; bool reliable; const char* reason; };
    const Case cases[] = {
        {RawPeer::stream(*soldier, 1), false, "not the owner"},
        {RawPeer::destroy(*soldier), true, "not the owner"},
        {RawPeer::call(*far_soldier, "RPC_x", std::uint8_t(Target::All)), true, "no view"},
        {RawPeer::call(1, "RPC_x", std::uint8_t(Target::Player), 77), true, "no such player"},
        {RawPeer::instantiate(*soldier + 1, "Jugador3", false), true, "not free"},
        {RawPeer::instantiate(me * 1000 + 1, "Spider1", true), true, "master only"},
        {RawPeer::stream(1, 1), false, nullptr},  // the director's view streams from the master only
    };
    // Streams go unreliably on channel 1, the rest reliably on channel 0.
    for (const Case& c : cases) raw.send(c.bytes, c.reliable, c.reliable ? 0 : 1);
    // Six of the seven cases carry a reason. The last stream is expected to vanish silently, which
    // the StreamReceived check on b covers.
    ASSERT_TRUE(raw.wait_for(w::Body::Refusal, 6)) << ::testing::PrintToString(raw.refusals());
    for (const Case& c : cases)
        if (c.reason) { EXPECT_TRUE(any_contains(raw.refusals(), c.reason)) << c.reason; }
    r.check_play_goes_on(5);
    EXPECT_NE(r.b.client.object(*soldier), nullptr);
    // Neither the stream for a's soldier nor the one for view 1 may be passed on.
    EXPECT_TRUE(r.b.of(EventKind::StreamReceived).empty());
    EXPECT_TRUE(r.b.of(EventKind::ObjectInstantiated).size() == 1u) << "only a's soldier";
    // The call named a view of the far room, so this peer must be pumped before its empty record
    // means anything.
    far.pump();
    EXPECT_TRUE(far.calls().empty());
}

TEST(RoomDefence, AFloodIsCutOffAndTheRoomKeepsItsOrder) {
    Room2 r;
    RawPeer raw(r.shard.address());
    ASSERT_TRUE(raw.enter("Eve666", "Zone1_1000"));
    auto spam = RawPeer::call(1, "RPC_spam", std::uint8_t(Target::All));
    // Stops at 6000 sends or at the closing, whichever is first. The closing is noticed only in
    // pump, hence the short one at every 200th message.
    for (int i = 0; i < 6000 && !raw.closed(); ++i) {
        raw.send(spam);
        if (i % 200 == 0) raw.pump(1);
    }
    ASSERT_TRUE(raw.wait_for(w::Body::Refusal, 2));
    // Allows up to 200 * 50 ms, about ten seconds, for the closing to arrive.
    for (int k = 0; k < 200 && !raw.closed(); ++k) raw.pump(50);
    EXPECT_TRUE(any_contains(raw.refusals(), "too many messages"));
    EXPECT_TRUE(raw.closed()) << "a connection that keeps flooding is closed";
    // The refused protocol closes with 1, so the code tells the two causes apart.
    EXPECT_EQ(raw.close_code(), 2u);
    r.check_play_goes_on();
    std::size_t spam_seen = 0;
    // Each comparison adds 0 or 1, which counts the spam calls that reached b.
    for (auto& c : r.b.calls()) spam_seen += c.rfind("RPC_spam", 0) == 0;
    EXPECT_LE(spam_seen, 400u) << "no more than the allowance got through";
    EXPECT_TRUE(settle({&r.a}, [&] { return has(r.a, EventKind::PlayerLeft); })) << "the cut-off player left the room";
}

TEST(RoomDefence, PerRoomAndPerProcessLimitsAnswerWithClearRefusals) {
    // Each limit is set so low that a handful of actions crosses it: four objects against 3,
    // twelve calls against 10, a second room against 1, a fourth connection against 3.
    rooms::ServiceOptions o = Shard::defaults();
    o.max_objects_per_player = 3;
    o.max_buffered_calls = 10;
    o.max_rooms = 1;
    o.max_connections = 3;
    Room2 r(o);
    for (int i = 0; i < 4; ++i) (void)r.a.client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(r.a.client.call(1, "RPC_p", Target::AllBuffered, {std::int32_t(i)}).is_ok());
    // Three refusals are due: one for the fourth object and two for the calls beyond ten.
    ASSERT_TRUE(settle({&r.a}, [&] { return r.a.of(EventKind::Refused).size() >= 3; }));
    std::vector<std::string> why;
    for (auto* e : r.a.of(EventKind::Refused)) why.push_back(e->reason);
    EXPECT_TRUE(any_contains(why, "may hold 3 objects"));
    EXPECT_TRUE(any_contains(why, "buffered calls"));

    // The third connection, so it still fits; what fails is its new room, because the only one
    // allowed is taken.
    Peer c("Cid003");
    connect(c, r.shard.address());
    // Success here means just that the request went out; the shard's answer comes later as an
    // event.
    ASSERT_TRUE(c.client.join_or_create("Zone2_1000").is_ok());
    ASSERT_TRUE(settle({&c}, [&] { return has(c, EventKind::CreateFailed); }));
    EXPECT_TRUE(c.of(EventKind::CreateFailed)[0]->reason.find("rooms") != std::string::npos);

    // The full room list is not handed out on every whim.
    ASSERT_TRUE(c.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&c}, [&] { return has(c, EventKind::JoinedLobby); }));
    ASSERT_TRUE(c.client.leave_lobby().is_ok());
    ASSERT_TRUE(settle({&c}, [&] { return has(c, EventKind::LeftLobby); }));
    ASSERT_TRUE(c.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&c}, [&] { return has(c, EventKind::Refused); }));
    EXPECT_NE(c.of(EventKind::Refused)[0]->reason.find("too often"), std::string::npos);

    Peer d("Dan004");
    net::ClientSettings s;
    s.address = r.shard.address();
    s.nickname = d.nickname;
    // Connecting starts without an error even on a full shard. The fourth connection learns of it
    // from the Disconnected event.
    ASSERT_TRUE(d.client.connect(s).is_ok());
    ASSERT_TRUE(settle({&d}, [&] { return has(d, EventKind::Disconnected); }));
    EXPECT_EQ(d.of(EventKind::Disconnected)[0]->cause, net::DisconnectCause::ServerFull);
}

TEST(RoomDefence, BufferedHistoryIsBoundedInBytesToo) {
    rooms::ServiceOptions o = Shard::defaults();
    o.max_buffered_bytes = 2000;
    Room2 r(o);
    std::string line(300, 'x');
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(r.a.client.call(1, "RPC_nota", Target::OthersBuffered, {line}).is_ok());
    ASSERT_TRUE(settle({&r.a}, [&] { return has(r.a, EventKind::Refused); }));
    EXPECT_NE(r.a.of(EventKind::Refused)[0]->reason.find("buffered calls"), std::string::npos);
    // What was kept is replayed whole to a newcomer, and no more than the bound (a player's
    // share of it: a third of the room's bytes).
    Peer late("Cid003");
    connect(late, r.shard.address());
    enter(late, "Zone1_1000");
    ASSERT_TRUE(settle({&late, &r.a}, [&] { return !late.calls().empty(); }));
    settle({&late}, [] { return false; }, 0.2);
    EXPECT_GE(late.calls().size(), 1u);
    EXPECT_LE(late.calls().size() * line.size(), 2000u / 3);
}

// One member filling the history (chat or any buffered call) leaves the others' calls their
// place: a late joiner still hears the honest player's score, and the chat's last lines.
TEST(RoomDefence, OneMemberCannotUseUpTheRoomsHistory) {
    rooms::ServiceOptions o = Shard::defaults();
    o.max_buffered_bytes = 48 * 1024;
    Room2 r(o);
    const std::string line(400, 'x');
    // Twice the chat kept, then more than the whole room's history holds.
    for (int i = 0; i < 260; ++i) {
        if (i < 60) (void)r.a.client.call(1, "RPC_chat", Target::OthersBuffered, {"[Ana]-" + line + std::to_string(i)});
        else (void)r.a.client.call(1, "RPC_nota", Target::AllBuffered, {line});
        if (i % 25 == 24) settle({&r.a, &r.b}, [] { return false; }, 0.5);  // within the rate allowance
    }
    settle({&r.a, &r.b}, [] { return false; }, 0.5);
    EXPECT_FALSE(r.a.of(EventKind::Refused).empty()) << "the flood passed its share";
    ASSERT_TRUE(r.b.client.call(1, "RPC_puntos", Target::AllBuffered, {std::string("Bob002"), std::int32_t(150)}).is_ok());
    settle({&r.a, &r.b}, [] { return false; }, 0.5);
    EXPECT_TRUE(r.b.of(EventKind::Refused).empty()) << "the honest call was refused";
    Peer late("Cid003");
    connect(late, r.shard.address());
    enter(late, "Zone1_1000");
    settle({&late, &r.a, &r.b}, [] { return false; }, 1.0);
    auto calls = late.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RPC_puntos:150"), calls.end()) << "the honest score is in the history";
    std::size_t chat = 0;
    for (auto& c : calls) chat += c.rfind("RPC_chat", 0) == 0;
    EXPECT_EQ(chat, 30u) << "the last chat lines, not a match of them";
    // Replayed in the order sent: the lines kept, oldest first, before the score sent after them.
    std::vector<std::size_t> at_chat;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("RPC_chat", 0) == 0) at_chat.push_back(i);
    const auto score = std::find(calls.begin(), calls.end(), "RPC_puntos:150");
    ASSERT_FALSE(at_chat.empty());
    EXPECT_LT(at_chat.back(), std::size_t(score - calls.begin()));
    EXPECT_TRUE(calls[at_chat.front()].ends_with(line + "30"));
    EXPECT_TRUE(calls[at_chat.back()].ends_with(line + "59"));
    EXPECT_FALSE(has(r.a, EventKind::Disconnected)) << "a full history is no strike";
}

TEST(RoomDefence, AClientThatFallsSilentIsReportedLeft) {
    rooms::ServiceOptions o = Shard::defaults();
    // Short, so that the silence is noticed well within the 15 seconds allowed below.
    o.peer_timeout_ms = 1000;
    Shard shard(o);
    Peer a("Ana007");
    connect(a, shard.address());
    enter(a, "Zone1_1000");
    {
        // Stays alive through the wait but is not pumped after entering, so ENet stops
        // acknowledging for it. The departure is therefore due to silence, not to the destructor.
        RawPeer raw(shard.address());
        ASSERT_TRUE(raw.enter("Gone001", "Zone1_1000"));
        // Both must be seen in the room first, or there would be no departure to report.
        ASSERT_TRUE(settle({&a}, [&] { return a.client.players().size() == 2; }));
        // From here the raw client never answers again.
        ASSERT_TRUE(settle({&a}, [&] { return has(a, EventKind::PlayerLeft); }, 15));
    }
    EXPECT_EQ(a.of(EventKind::PlayerLeft)[0]->player.nickname, "Gone001");
    EXPECT_EQ(a.client.players().size(), 1u);
}

}  // namespace
}  // namespace aranea::test
