// The lobby of the "Juego" scene against a real room shard: connection and its failure
// panels, the zone lights, the room list and join-or-create.
#include <condition_variable>
#include <functional>
#include <mutex>

#include "juego_fixture.h"

#include "multiplayer/lista_salas.h"
#include "platform/net/rooms_probe.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "scenes/local/local_parts.h"

using namespace aranea;
using namespace aranea::testing_juego;

namespace {

// Exercises the lobby with several worlds in one process against the fixture's shard, from
// connecting through the zone menu and room list to entering and leaving a room. A test acts on
// one device through its game object or an injected back key, then ticks every device until the
// effect shows, since the shard's replies take wall time. The small helpers read the result back
// from the interface: listed rooms, entry labels and zone lights. Preferences, the connectivity
// flag and the click counter belong to the process, so the order in which devices are made and
// used matters.
std::vector<std::pair<std::string, int>> entries(Device& dv) {
    std::vector<std::pair<std::string, int>> out;
    for (auto& e : dv.d->itemsCampo)
        if (auto* z = e ? e->get<multiplayer::ItemZ>() : nullptr) out.emplace_back(z->mname, z->juga);
    return out;
}

// The child may be a path such as "Button/Text". A missing child or text gives "?", so the
// comparison fails with a readable value and no null is followed.
std::string child_text(core::Object* entry, const char* child) {
    core::Transform* t = entry->transform().find(child);
    auto* text = t ? t->object().get<ui::Text>() : nullptr;
    return text ? text->text : "?";
}

// Zones count from 1 and the buttons from 0, so zone 3 reads cBoton[2]. A button is lit when it
// shows the second sprite of yboton.
bool lit(Device& dv, int zone) {
    auto* i = dv.d->cBoton[zone - 1]->get<ui::Image>();
    return i && !dv.d->yboton.empty() && i->sprite == dv.d->yboton[1];
}

class Lobby : public JuegoRoom {
protected:
    // Picks a zone and a room-list entry ("" the new room) and waits until the device is in
    // that room, whether or not its match has started.
    ::testing::AssertionResult enters(Device& dv, int zone, const std::string& room = "") {
        if (!join(dv, zone, room))
            return ::testing::AssertionFailure() << dv.nick << " found no entry for room '" << room << "' in zone " << zone;
        if (!run_until([&] { return dv.d->sesion->en_sala(); }))
            return ::testing::AssertionFailure() << dv.nick << " never got into the room: " << dv.d->PanelAbierto << " "
                                                 << int(dv.d->sesion->cliente().state());
        return ::testing::AssertionSuccess();
    }
    // Asks the world and not dv.d, whose object belongs to the scene being left.
    bool back_in_menu(Device& dv, double seconds = 15) {
        return run_until([&] { return dv.world->scenes().active_scene() == "Menu"; }, seconds);
    }
};

TEST_F(Lobby, ConnectsAsNicknameWithFlagDigitsAndOpensTheZoneMenu) {
    Device& a = device("Ana", 7);
    // The flag is padded to three digits behind the nickname: "Ana" with flag 7 becomes "Ana007".
    EXPECT_EQ(a.d->NicknameJugar, "Ana007");
    // The device has had a single tick so far, so the connection is still under way.
    EXPECT_EQ(a.d->PanelAbierto, "PanelConectar");
    ASSERT_TRUE(in_lobby(a));
    EXPECT_EQ(a.d->Texto->get<ui::Text>()->text, "Connected To Multiplayer Game");
    ASSERT_TRUE(enters(a, 1));
    ASSERT_EQ(a.d->sesion->jugadores().size(), 1u);
    EXPECT_EQ(a.d->sesion->jugadores()[0].nickname, "Ana007");
}

TEST_F(Lobby, FailuresShowTheirPanels) {
    {
        Device& a = device("Ana", 1, /*internet=*/false);
        // No wait is needed: the flag was cleared before the device's first tick, and that tick
        // already brings the panel.
        EXPECT_EQ(a.d->PanelAbierto, "CanvasNOinternet");
        // Drops the world but keeps the Device in the list with a null world, which run_until
        // skips.
        remove(a);
    }
    {
        // A room chosen while not in the lobby: the connection panel, nothing joined.
        Device& b = device("Bob");
        ASSERT_TRUE(in_lobby(b));
        b.d->sesion->desconectar();
        ASSERT_TRUE(run_until([&] { return !b.d->sesion->conectado(); }));
        EXPECT_EQ(b.d->PanelAbierto, "CanvasNOconection") << "a dropped connection shows the panel";
        // Called directly, because the room list is not what is under test here; the session is
        // already disconnected.
        b.d->jugarAqui("Zone1_1234");
        EXPECT_EQ(b.d->PanelAbierto, "CanvasNOconection");
        EXPECT_FALSE(b.d->sesion->en_sala());
        remove(b);
    }
    {
        // Nobody listens: the handshake fails and the panel comes, not a hang.
        core::Config::current().set("rooms_url", "127.0.0.1:9");
        // The address was changed before this device is made, so its scene dials the port where
        // nobody listens and not the running shard.
        Device& c = device("Cid");
        // Either failure panel ends the wait, so a wrong one is reported at once by the next line
        // and not after the full 20 seconds.
        EXPECT_TRUE(run_until([&] { return c.d->PanelAbierto == "CanvasNOconection" || c.d->PanelAbierto == "CanvasNOinternet"; }, 20));
        EXPECT_EQ(c.d->PanelAbierto, "CanvasNOconection");
    }
}

TEST_F(Lobby, RoomListLightsAndEntries) {
    Device& a = device("Ana");
    Device& b = device("Bob");
    Device& c = device("Cid");
    Device& e = device("Eve");
    for (Device* dv : {&a, &b, &c, &e}) ASSERT_TRUE(in_lobby(*dv));
    unlock_all();
    // One zone-3 room with one player, another zone-3 room filled with three.
    ASSERT_TRUE(enters(a, 3));
    const std::string one = a.d->habitacion;
    EXPECT_EQ(one.substr(0, 6), "Zone3_");
    ASSERT_TRUE(enters(b, 3));
    const std::string full = b.d->habitacion;
    ASSERT_NE(full, one) << "a new room's name is never a listed room's";
    ASSERT_TRUE(run_until([&] {
        return c.d->cachedRoomList.salas().size() == 2u;
    }));
    ASSERT_TRUE(enters(c, 3, full));
    Device& f = device("Fay");
    ASSERT_TRUE(in_lobby(f));
    ASSERT_TRUE(enters(f, 3, full));

    // Eve looks at zone 3: lit by the room of one, the full room lights nothing.
    ASSERT_TRUE(run_until([&] {
        for (auto& s : e.d->cachedRoomList.salas())
            if (s.mname == full && s.juga == 3) return true;
        return false;
    }));
    EXPECT_TRUE(lit(e, 3));
    EXPECT_FALSE(lit(e, 1));
    match::Nueva_Arana::num_click2 = 0;
    e.d->Campo0(3);
    auto list = entries(e);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].second, 0);
    EXPECT_EQ(list[0].first.substr(0, 6), "Zone3_");
    EXPECT_NE(list[0].first, one);
    EXPECT_NE(list[0].first, full);
    std::map<std::string, int> rooms(list.begin() + 1, list.end());
    EXPECT_EQ(rooms[one], 1);
    EXPECT_EQ(rooms[full], 3);
    for (auto& entry : e.d->itemsCampo) {
        auto* z = entry->get<multiplayer::ItemZ>();
        if (z->mname == one) {
            EXPECT_EQ(child_text(entry.get(), "Button/Text"), "Join");
        }
        if (z->mname == full) {
            EXPECT_EQ(child_text(entry.get(), "Tex_num"), "3/3");
            EXPECT_EQ(child_text(entry.get(), "Button/Text"), "Full");
        }
        if (z->juga == 0) {
            EXPECT_EQ(child_text(entry.get(), "Tex_New"), "New Game");
        }
    }
    // Clicking the full entry does nothing; another zone's list holds only the new-room entry.
    for (auto& entry : e.d->itemsCampo) {
        if (entry->get<multiplayer::ItemZ>()->mname == full) entry->get<multiplayer::ItemZ>()->OnClick();
    }
    EXPECT_EQ(e.d->PanelAbierto, "PanelZonas");
    e.d->salirMenuzona();
    e.d->Campo0(1);
    EXPECT_EQ(entries(e).size(), 1u);

    // A room that fills up between the list and the click ends in the connection panel.
    e.d->jugarAqui(full);
    ASSERT_TRUE(run_until([&] { return e.d->PanelAbierto == "CanvasNOconection"; }));
    EXPECT_FALSE(e.d->sesion->en_sala());
}

TEST_F(Lobby, NoNicknameLeavesForTheMenu) {
    // An empty nickname makes the fixture delete the stored key, so the scene finds none at all.
    Device& a = device("");
    EXPECT_TRUE(back_in_menu(a, 10));
}

TEST_F(Lobby, BackKeyInTheLobbyLeavesTheServiceAndTheScene) {
    Device& a = device("Ana");
    ASSERT_TRUE(in_lobby(a));
    // The key is only queued here; the ticks inside the following wait let the scene react to it.
    a.world->system<input::InputSystem>()->inject_back();
    EXPECT_TRUE(back_in_menu(a, 10));
    // Read from the shard's own statistics, so it proves the connection ended on the service's
    // side as well.
    ASSERT_TRUE(run_until([&] { return shard_.service().stats().connections == 0; }))
        << "the connection is closed, not left to time out";
}

TEST_F(Lobby, BackKeyInAMatchAsksFirstAndLeavingLeavesTheRoom) {
    // Bob's device comes first: the scene loader it leaves through is the process's one.
    Device& b = device("Bob");
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    ASSERT_TRUE(plays(b, 1, a.d->habitacion));
    auto* in = b.world->system<input::InputSystem>();
    in->inject_back();
    ASSERT_TRUE(run_until([&] { return b.d->PanelAbierto == "panelexit"; }));
    b.d->noSalir();
    EXPECT_EQ(b.d->PanelAbierto, "canvasjuego");
    EXPECT_TRUE(b.d->sesion->en_sala()) << "staying keeps the room";
    // Pressed a second time to show that declining the question does not use it up.
    in->inject_back();
    ASSERT_TRUE(run_until([&] { return b.d->PanelAbierto == "panelexit"; }));
    b.d->salirEsc();
    // Watched from Ana's device: her player list drops from 2 to 1 only when word of the departure
    // has come through the shard.
    ASSERT_TRUE(run_until([&] { return a.d->jugadores.size() == 1u; }));
    EXPECT_FALSE(a.find("Jugador2")) << "the leaver's soldier left with it";
    EXPECT_TRUE(back_in_menu(b));
}

TEST_F(Lobby, MapMarkersAreSizedToTheMapCamerasView) {
    Device& a = device("Ana");
    ASSERT_TRUE(in_lobby(a));
    core::Object* trophy = a.find("PuntoTrofeo");
    core::Object* soldier = a.find("PuntoMuni");
    ASSERT_TRUE(trophy && soldier);
    // Drawn whole, a 70 m trophy marker covers the map; sized, it is a fifth of the soldier's scale.
    const float t = trophy->transform().local_scale().x, s = soldier->transform().local_scale().x;
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 0.5f);
    // With a soldier scale of 0.5, for example, the trophy's would have to be 0.1, within a
    // tolerance of 0.0001.
    EXPECT_NEAR(t * 5.0f, s, 1e-4f);
}

TEST_F(Lobby, OnlyTheMapCameraDrawsMarkersEvenForASoldierMadeInTheMatch) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    core::Object* soldier = a.find("Player");
    ASSERT_NE(soldier, nullptr);
    // Turns the layer number into its bit in the culling mask; layer 3, for example, would give 8.
    const uint32_t marker = 1u << scenes::local::LocalTunables::marker_layer;
    int cameras = 0;
    // A std::function lets the lambda call itself by name, and so reach cameras at any depth below
    // the soldier.
    std::function<void(core::Object&)> walk = [&](core::Object& o) {
        if (auto* cam = o.get<render::Camera>()) {
            ++cameras;
            EXPECT_EQ(cam->culling_mask & marker, 0u) << o.name() << " draws the map's markers";
        }
        for (core::Transform* ch : o.transform().children()) walk(ch->object());
    };
    walk(*soldier);
    // Without a camera the walk would check nothing and still pass, so at least one must have been
    // seen.
    EXPECT_GT(cameras, 0) << "the soldier has an eye";
    auto* map = a.find("camaramap")->get<render::Camera>();
    EXPECT_NE(map->culling_mask & marker, 0u) << "the map camera still draws them";
}

TEST_F(Lobby, BackKeyWhileTypingAChatLineOnlyLeavesTheField) {
    Device& a = device("Ana");
    ASSERT_TRUE(plays(a, 1));
    ASSERT_NE(a.chat(), nullptr);
    auto* field = a.chat()->mensaje ? a.chat()->mensaje->get<ui::InputField>() : nullptr;
    ASSERT_NE(field, nullptr);
    // Focus is set straight on the field, in place of a simulated tap.
    ui::UiSystem::of(*a.world)->set_focus(field);
    ASSERT_TRUE(field->focused());
    auto* in = a.world->system<input::InputSystem>();
    in->inject_back();
    // Two of the checks below are that nothing changed, which no condition can wait for, so the
    // key gets a fixed 0.3 seconds to take effect.
    run_for(0.3);
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(a.d->PanelAbierto, "canvasjuego") << "typing is left, the match is not";
    EXPECT_TRUE(a.d->sesion->en_sala());
    // The same key with no field focused now reaches the match, which shows that the focus alone
    // made the difference.
    in->inject_back();
    EXPECT_TRUE(run_until([&] { return a.d->PanelAbierto == "panelexit"; })) << "outside a field it asks as before";
}

// The game's own loopback room service, found by a host that takes as long as the test wants
// (a service being started takes seconds): it answers only once released.
class SlowHost {
public:
    explicit SlowHost(std::string address, bool fails = false) : address_(std::move(address)), fails_(fails) {
        net::set_local_rooms_host([this]() -> core::Result<std::string> {
            std::unique_lock<std::mutex> lock(m_);
            ++calls_;
            ran_on_ = std::this_thread::get_id();
            cv_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
            if (fails_) return core::Status::fail("cannot start the room service");
            return address_;
        });
    }
    ~SlowHost() {
        release();
        net::set_local_rooms_host(nullptr);  // waits for a look-up still running
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    int calls() {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }
    std::thread::id ran_on() {
        std::lock_guard<std::mutex> lock(m_);
        return ran_on_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::string address_;
    bool fails_;
    bool released_ = false;
    int calls_ = 0;
    std::thread::id ran_on_;
};

TEST_F(Lobby, TheLocalServiceIsFoundOffTheGameThreadAndTheConnectFollowsOnce) {
    core::Config::current().set("rooms_url", "");
    SlowHost host(shard_.address());
    Device& a = device("Ana");
    const double started = a.world->time().time();
    ASSERT_TRUE(run_until([&] { return host.calls() == 1; }, 5));
    run_for(0.5);
    EXPECT_GT(a.world->time().time() - started, 0.2) << "frames go on while the service is being found";
    EXPECT_NE(host.ran_on(), std::this_thread::get_id()) << "the look-up runs off the game thread";
    EXPECT_EQ(a.d->PanelAbierto, "PanelConectar");
    EXPECT_EQ(a.d->Texto->get<ui::Text>()->text, "Connecting With Multiplayer Game");
    EXPECT_FALSE(a.d->sesion->conectado());
    EXPECT_EQ(shard_.service().stats().connections, 0) << "no connect before the address is known";

    // A second tap meanwhile waits on the same look-up.
    a.d->OnClickConnectToMaster();
    run_for(0.2);
    EXPECT_EQ(host.calls(), 1);
    host.release();
    ASSERT_TRUE(in_lobby(a));
    run_for(0.3);
    EXPECT_EQ(host.calls(), 1);
    EXPECT_EQ(shard_.service().stats().connections, 1) << "one connect, once the address came";
}

TEST_F(Lobby, WhileTheLocalServiceIsFoundBackLeavesAtOnceAndAFailureShowsItsPanel) {
    core::Config::current().set("rooms_url", "");
    {
        SlowHost host(shard_.address());
        Device& b = device("Bob");
        ASSERT_TRUE(run_until([&] { return host.calls() == 1; }, 5));
        b.world->system<input::InputSystem>()->inject_back();
        EXPECT_TRUE(back_in_menu(b, 5)) << "the back key does not wait for the look-up";
        host.release();
        run_for(0.5);
        EXPECT_EQ(shard_.service().stats().connections, 0) << "a scene left does not connect later";
        remove(b);
    }
    SlowHost failing(shard_.address(), /*fails=*/true);
    failing.release();
    Device& c = device("Cid");
    EXPECT_TRUE(run_until([&] { return c.d->PanelAbierto == "CanvasNOconection"; }, 10)) << c.d->PanelAbierto;
    EXPECT_EQ(shard_.service().stats().connections, 0);
}

}  // namespace
