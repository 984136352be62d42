// The room service as the game uses it: connection, lobby reports, rooms, master hand-over.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/room_fixture.h"
#include "platform/net/stream_record.h"

namespace aranea::test {
namespace {

using net::EventKind;
constexpr net::ViewId kChangeMaster = 3;  // the hand-over component's scene view

// Returns the newest entry for the room, or null if no report named it. Reports are walked in
// order of arrival, so later ones replace earlier ones. The pointer leads into the peer's event
// list and may not outlive the next pump, so the tests look the room up again after each wait.
const net::RoomInfo* reported(const Peer& p, const std::string& name) {
    const net::RoomInfo* last = nullptr;
    for (auto* e : p.of(EventKind::RoomListUpdate))
        for (auto& r : e->rooms) if (r.name == name) last = &r;
    return last;
}

TEST(RoomConnection, NicknamesAndAddressesAreCheckedBeforeAnythingIsSent) {
    struct Case { std::string nick, address; bool ok; };
    // Success here means only that the settings were accepted, as this test starts no shard. The
    // accented name is written as two literals because a hex escape takes in all the hex digits
    // that follow it, and would swallow the 007.
    const Case cases[] = {
        {"Ana007", "127.0.0.1:5999", true},
        {"", "127.0.0.1:5999", false},
        {std::string(49, 'a'), "127.0.0.1:5999", false},
        {"Ana\n007", "127.0.0.1:5999", false},
        {"Ana\x7f", "127.0.0.1:5999", false},
        {"\xc3\x28", "127.0.0.1:5999", false},          // broken UTF-8
        {"\xe0\x80\xaf", "127.0.0.1:5999", false},      // overlong form
        {"Zo\xc3\xab" "007", "127.0.0.1:5999", true},   // accented letters are fine
        {"Ana007", "localhost", false},
        {"Ana007", "127.0.0.1:70000", false},
    };
    for (const Case& c : cases) {
        net::NetClient client;
        net::ClientSettings s;
        s.nickname = c.nick;
        s.address = c.address;
        s.connect_timeout_ms = 100;
        EXPECT_EQ(client.connect(s).is_ok(), c.ok) << c.nick << " " << c.address;
    }
}

TEST(RoomConnection, NobodyAnsweringEndsAsUnreachableAndStateQueriesFollow) {
    Peer p("Ana007");
    net::ClientSettings s;
    s.nickname = p.nickname;
    s.address = "127.0.0.1:9";  // discard port: nothing answers there
    s.connect_timeout_ms = 300;
    // The call only starts the attempt, so it succeeds although nobody is there. The failure comes
    // later, as an event picked up by pumping.
    ASSERT_TRUE(p.client.connect(s).is_ok());
    EXPECT_EQ(p.client.state(), net::ClientState::Connecting);
    ASSERT_TRUE(settle({&p}, [&] { return has(p, EventKind::Disconnected); }));
    EXPECT_EQ(p.of(EventKind::Disconnected)[0]->cause, net::DisconnectCause::Unreachable);
    EXPECT_EQ(p.client.state(), net::ClientState::Disconnected);
    EXPECT_FALSE(has(p, EventKind::Connected));
}

TEST(RoomConnection, ConnectLobbyRoomAndBackWithStatesInStep) {
    Shard shard;
    Peer p("Ana007");
    connect(p, shard.address());
    EXPECT_EQ(p.client.state(), net::ClientState::Connected);
    EXPECT_FALSE(p.client.join_or_create("").is_ok()) << "an empty room name is refused at once";
    ASSERT_TRUE(p.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&p}, [&] { return p.client.in_lobby(); }));
    EXPECT_EQ(p.client.state(), net::ClientState::InLobby);
    ASSERT_TRUE(p.client.join_or_create("Zone1_1000").is_ok());
    // The state changes within the call, before any answer could be polled. That is what lets the
    // client refuse the second join below by itself.
    EXPECT_EQ(p.client.state(), net::ClientState::Joining);
    EXPECT_FALSE(p.client.join_or_create("Zone1_1001").is_ok()) << "a second join while one is under way";
    ASSERT_TRUE(settle({&p}, [&] { return p.client.in_room(); }));
    EXPECT_TRUE(has(p, EventKind::LeftLobby)) << "joining a room leaves the lobby";
    EXPECT_EQ(p.client.room_name(), "Zone1_1000");
    ASSERT_TRUE(p.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&p}, [&] { return has(p, EventKind::LeftRoom); }));
    // Leaving a room leads back to Connected and not to the lobby, even though this client joined
    // from there.
    EXPECT_EQ(p.client.state(), net::ClientState::Connected);
    p.client.disconnect();
    ASSERT_TRUE(settle({&p}, [&] { return has(p, EventKind::Disconnected); }));
    EXPECT_EQ(p.of(EventKind::Disconnected)[0]->cause, net::DisconnectCause::ClientRequest);
    EXPECT_FALSE(p.client.is_connected());
}

TEST(RoomLobby, ReportsCarryOnlyChangedRoomsWithVisibleAndRemovedFlags) {
    Shard shard;
    Peer watcher("Eva001"), a("Ana007"), b("Bob002");
    for (Peer* p : {&watcher, &a, &b}) connect(*p, shard.address());
    // The watcher enters the lobby before any room exists, so its first report is empty and the
    // later ones can only carry changes.
    ASSERT_TRUE(watcher.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&watcher}, [&] { return has(watcher, EventKind::RoomListUpdate); }));
    EXPECT_TRUE(watcher.of(EventKind::RoomListUpdate)[0]->rooms.empty()) << "the first report lists every room: none";

    enter(a, "Zone3_1000");
    // Only the watcher's view tells this room from the other one: entering it works as usual, but
    // no report may name it.
    net::RoomOptions hidden;
    hidden.visible = false;
    enter(b, "Zone3_1001", hidden);
    ASSERT_TRUE(settle({&watcher}, [&] { return reported(watcher, "Zone3_1000") != nullptr; }));
    const net::RoomInfo* r = reported(watcher, "Zone3_1000");
    EXPECT_EQ(r->players, 1);
    // The room was entered with default options, and these give it three places.
    EXPECT_EQ(r->max_players, 3);
    EXPECT_TRUE(r->visible);
    EXPECT_FALSE(r->removed);

    ASSERT_TRUE(b.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&b}, [&] { return has(b, EventKind::LeftRoom); }));
    enter(b, "Zone3_1000");
    // The room is looked up again on each pass, since pumping may move the events that an older
    // pointer leads to.
    ASSERT_TRUE(settle({&watcher}, [&] { auto* x = reported(watcher, "Zone3_1000"); return x && x->players == 2; }));
    for (auto* e : watcher.of(EventKind::RoomListUpdate))
        for (auto& room : e->rooms) EXPECT_NE(room.name, "Zone3_1001") << "a hidden room is never listed";
    // Each report after the first names only what changed.
    EXPECT_EQ(watcher.of(EventKind::RoomListUpdate).back()->rooms.size(), 1u);

    for (Peer* p : {&a, &b}) ASSERT_TRUE(p->client.leave_room().is_ok());
    // A room whose last player has left stays in the reports once more, as an entry marked
    // removed. Watchers need that entry to drop it from their list.
    ASSERT_TRUE(settle({&watcher, &a, &b}, [&] { auto* x = reported(watcher, "Zone3_1000"); return x && x->removed; }));

    // A newcomer to the lobby gets the list as it stands: the room is gone.
    Peer late("Cid003");
    connect(late, shard.address());
    ASSERT_TRUE(late.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&late}, [&] { return has(late, EventKind::RoomListUpdate); }));
    EXPECT_TRUE(late.of(EventKind::RoomListUpdate)[0]->rooms.empty());
    ASSERT_TRUE(watcher.client.leave_lobby().is_ok());
    ASSERT_TRUE(settle({&watcher}, [&] { return has(watcher, EventKind::LeftLobby); }));
    EXPECT_FALSE(watcher.client.in_lobby());
}

TEST(RoomLobby, ACrowdedLobbyListsJoinableRoomsFirstAndDelaysNoNewsForGood) {
    rooms::ServiceOptions o = Shard::defaults();
    // The two limits act at different times: up to three rooms in the first list a watcher gets,
    // up to two in each report after it.
    o.max_listed_rooms = 3;
    o.max_lobby_report = 2;
    Shard shard(o);
    // Two rooms full with their only player, then three with a free place.
    std::vector<std::unique_ptr<Peer>> owners;
    // Each room gets its own client, kept in the vector so that the room stays occupied. The peers
    // are held by pointer, so their addresses don't change while the vector grows.
    auto open_room = [&](const std::string& name, int max_players) {
        owners.push_back(std::make_unique<Peer>("Own" + std::to_string(owners.size())));
        connect(*owners.back(), shard.address());
        net::RoomOptions ro;
        ro.max_players = max_players;
        enter(*owners.back(), name, ro);
    };
    // The full rooms are made first on purpose: a list that simply followed the order of creation
    // would begin with them and fail the check below.
    open_room("Zone1_1", 1);
    open_room("Zone1_2", 1);
    for (const char* name : {"Zone2_1", "Zone2_2", "Zone2_3"}) open_room(name, 3);

    Peer watcher("Eva001");
    connect(watcher, shard.address());
    ASSERT_TRUE(watcher.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&watcher}, [&] { return has(watcher, EventKind::RoomListUpdate); }));
    const auto& first = watcher.of(EventKind::RoomListUpdate)[0]->rooms;
    ASSERT_EQ(first.size(), 3u) << "the first list is a sample of the crowd";
    for (const auto& r : first) EXPECT_LT(r.players, r.max_players) << r.name << " is full, others had room";

    // Five rooms change at once: reports hold two each, and every change arrives.
    for (auto& p : owners) ASSERT_TRUE(p->client.leave_room().is_ok());
    std::vector<Peer*> all{&watcher};
    for (auto& p : owners) all.push_back(p.get());
    // The first list left out two rooms, yet their removal must arrive as well. Five removals at
    // two per report need at least three reports, so this waits on the state of all rooms and not
    // on a number of events.
    ASSERT_TRUE(settle(all, [&] {
        for (const char* name : {"Zone1_1", "Zone1_2", "Zone2_1", "Zone2_2", "Zone2_3"}) {
            const net::RoomInfo* r = reported(watcher, name);
            if (!r || !r->removed) return false;
        }
        return true;
    }));
    auto reports = watcher.of(EventKind::RoomListUpdate);
    // Starts at 1 because the first list follows the other limit and holds three rooms.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i]->rooms.size(), 2u);
}

TEST(RoomLobby, GameVersionsNeverSeeOrShareEachOthersRooms) {
    Shard shard;
    Peer old_game("Ana007"), new_game("Bob002"), new_watcher("Eva001");
    // The two versions connect to the same shard, so only the version string keeps their rooms
    // apart.
    connect(old_game, shard.address(), "sv1");
    connect(new_game, shard.address(), "sv2");
    connect(new_watcher, shard.address(), "sv2");
    ASSERT_TRUE(new_watcher.client.join_lobby().is_ok());
    ASSERT_TRUE(settle({&new_watcher}, [&] { return has(new_watcher, EventKind::RoomListUpdate); }));
    enter(old_game, "Zone1_2000");
    enter(new_game, "Zone1_2000");
    EXPECT_EQ(new_game.client.players().size(), 1u) << "same name, other version: another room";
    // Actor numbers start anew in each room, so a 1 shows that this client was the first in a room
    // of its own.
    EXPECT_EQ(new_game.client.local_actor(), 1);
    ASSERT_TRUE(settle({&new_watcher}, [&] { return reported(new_watcher, "Zone1_2000") != nullptr; }));
    // The watcher shares its version with new_game. Two players here would mean that the two rooms
    // were counted as one.
    EXPECT_EQ(reported(new_watcher, "Zone1_2000")->players, 1);
    EXPECT_FALSE(has(old_game, EventKind::PlayerEntered));
}

TEST(RoomMembership, ThreePlayersInStableOrderAndAFourthRefused) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), c("Cid003"), d("Dan004");
    for (Peer* p : {&a, &b, &c, &d}) connect(*p, shard.address());
    enter(a, "Zone2_1000");
    enter(b, "Zone2_1000");
    enter(c, "Zone2_1000");
    // Those who came earlier learn of the third player through events, so they have to be pumped
    // first. The newest one already has the whole list when enter returns.
    ASSERT_TRUE(settle({&a, &b}, [&] { return a.client.players().size() == 3 && b.client.players().size() == 3; }));
    for (Peer* p : {&a, &b, &c}) {
        ASSERT_EQ(p->client.players().size(), 3u);
        EXPECT_EQ(p->client.players()[0].nickname, "Ana007");
        EXPECT_EQ(p->client.players()[1].nickname, "Bob002");
        EXPECT_EQ(p->client.players()[2].nickname, "Cid003");
        EXPECT_LT(p->client.players()[0].actor, p->client.players()[1].actor);
        // The order of the list is the order of entry, with rising actor numbers, so the creator
        // stands first.
        EXPECT_EQ(p->client.master_actor(), p->client.players()[0].actor) << "the creator is master";
    }
    // One for each of the two who came later; a's own entry isn't reported to it this way.
    EXPECT_EQ(a.of(EventKind::PlayerEntered).size(), 2u);
    EXPECT_EQ(a.of(EventKind::PlayerEntered)[1]->player.nickname, "Cid003");

    // Calls the client directly, because the enter helper would fail the test on a refusal, and
    // here the refusal is what should come.
    ASSERT_TRUE(d.client.join_or_create("Zone2_1000").is_ok());
    ASSERT_TRUE(settle({&d}, [&] { return has(d, EventKind::JoinFailed); }));
    EXPECT_EQ(d.of(EventKind::JoinFailed)[0]->failure, net::JoinFailure::Full);
    EXPECT_FALSE(d.client.in_room());
    // A refused join leaves the connection up, so d can try again further down.
    EXPECT_EQ(d.client.state(), net::ClientState::Connected);

    // A leaver frees its seat; the order of the others stays.
    int b_actor = b.client.local_actor();
    // Its actor number was read beforehand, to be compared with the event and with the number d
    // gets later.
    ASSERT_TRUE(b.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&a, &c}, [&] { return has(a, EventKind::PlayerLeft) && has(c, EventKind::PlayerLeft); }));
    EXPECT_EQ(a.of(EventKind::PlayerLeft)[0]->player.actor, b_actor);
    EXPECT_EQ(a.of(EventKind::PlayerLeft)[0]->player.nickname, "Bob002");
    // The JoinFailed from the first try is still in d's list. The helper waits for the number of
    // answers to grow, so the old one doesn't end the wait early.
    enter(d, "Zone2_1000");
    ASSERT_EQ(d.client.players().size(), 3u);
    EXPECT_EQ(d.client.players()[1].nickname, "Cid003");
    // The newcomer goes to the end of the list and not into the second place that b left.
    EXPECT_EQ(d.client.players()[2].nickname, "Dan004");
    EXPECT_GT(d.client.local_actor(), b_actor) << "actor numbers are never reused in a room";
}

TEST(RoomMaster, HandOverOnLeaveAndOnRequestReachesEveryDevice) {
    Shard shard;
    Peer a("Ana007"), b("Bob002"), c("Cid003");
    for (Peer* p : {&a, &b, &c}) connect(*p, shard.address());
    enter(a, "Zone4_1000");
    enter(b, "Zone4_1000");
    enter(c, "Zone4_1000");
    ASSERT_TRUE(a.client.is_master());
    auto spider = a.client.instantiate("Spider1", {1, 2, 3}, glm::quat(1, 0, 0, 0), net::Ownership::Room);
    ASSERT_TRUE(spider.is_ok()) << spider.why();
    EXPECT_FALSE(b.client.instantiate("Spider1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Room).is_ok())
        << "only the master makes room objects";
    ASSERT_TRUE(settle({&b, &c}, [&] { return b.client.object(*spider) && c.client.object(*spider); }));

    // On request: c asks for itself, as a device with a better ping does; the shard lets it take
    // the role only once the master granted it.
    ASSERT_TRUE(c.client.request_master(c.client.local_actor()).is_ok());
    ASSERT_TRUE(settle({&c}, [&] { return has(c, EventKind::Refused); }));
    EXPECT_TRUE(a.client.is_master()) << "a claim without the master's grant changes nothing";
    ASSERT_TRUE(settle({&a}, [&] { return a.client.players().size() == 3; }));
    ASSERT_TRUE(a.client.call(kChangeMaster, "RPC_MasterClientGranted", net::Target::Player, {}, c.client.local_actor()).is_ok());
    ASSERT_TRUE(settle({&c}, [&] { return !c.calls().empty(); }));
    ASSERT_TRUE(c.client.request_master(c.client.local_actor()).is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] {
        return a.client.master_actor() == c.client.local_actor() && b.client.master_actor() == c.client.local_actor() &&
               c.client.is_master();
    }));
    for (Peer* p : {&a, &b, &c}) {
        ASSERT_FALSE(p->of(EventKind::MasterSwitched).empty()) << p->nickname;
        EXPECT_EQ(p->of(EventKind::MasterSwitched).back()->actor, c.client.local_actor());
        EXPECT_EQ(p->client.object(*spider)->owner, c.client.local_actor()) << "room objects follow the master";
    }

    // On leave: the master goes, the service names the lowest remaining actor at once.
    for (Peer* p : {&a, &b}) p->forget();
    ASSERT_TRUE(c.client.leave_room().is_ok());
    ASSERT_TRUE(settle({&a, &b, &c}, [&] {
        return has(a, EventKind::MasterSwitched) && has(b, EventKind::MasterSwitched) && has(c, EventKind::LeftRoom);
    }));
    EXPECT_TRUE(a.client.is_master());
    EXPECT_EQ(b.client.master_actor(), a.client.local_actor());
    EXPECT_NE(a.client.object(*spider), nullptr) << "a room object outlives its creator's hand-over";
    EXPECT_FALSE(c.client.request_master(1).is_ok()) << "outside a room nothing to ask";
}

TEST(RoomClock, PingAndServerClockAgreeAcrossDevices) {
    Shard shard;
    Peer a("Ana007"), b("Bob002");
    for (Peer* p : {&a, &b}) connect(*p, shard.address());
    // Waits until both clients have a ping to show, since the limit below would also pass on a
    // value of zero.
    ASSERT_TRUE(settle({&a, &b}, [&] { return a.client.ping_ms() > 0 && b.client.ping_ms() > 0; }));
    EXPECT_LT(a.client.ping_ms(), 1000);
    // A few exchanges more: the quickest of them sets each device's clock.
    settle({&a, &b}, [] { return false; }, 2.2);
    // The wait above can't succeed, so it pumps both clients for its full 2.2 s. The two clocks
    // are then read back to back, which keeps the time between the readings small against the 0.05
    // s allowed.
    double ta = a.client.server_time(), tb = b.client.server_time();
    EXPECT_NEAR(ta, tb, 0.05) << "both devices estimate the same shard clock";
    // The tiny margin lets an equal reading pass, in case the clock hasn't advanced between the
    // two calls.
    EXPECT_GT(a.client.server_time(), ta - 1e-9) << "the clock never runs backwards";
}

}  // namespace
}  // namespace aranea::test
