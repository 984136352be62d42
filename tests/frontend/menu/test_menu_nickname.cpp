// Registering and changing the nickname through the menu panels against the real service.
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/menu/menu_fixture.h"
#include "platform/core/preferences.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

using namespace aranea;
using aranea::test::MenuTest;

namespace {

// Compares whole names, byte for byte. A store that cannot be read gives false, the same as a
// missing name.
bool service_has(ranking_server::RankingStore& store, const std::string& name) {
    auto all = store.entries();
    if (!all) return false;
    return std::any_of(all.value().begin(), all.value().end(), [&](const auto& e) { return e.name == name; });
}

class NicknameTest : public MenuTest {
protected:
    // Callers must not store a NickName first, because a stored one makes the menu open elsewhere.
    // The ASSERT returns from this helper alone, so the calling test runs on after a failure.
    void open_on_registration() {
        open_menu_and_start();
        ASSERT_EQ(menu().PanelAbierto, "nuevonick");
    }
    // Both error lines, which always carry the same message.
    std::string error_line() {
        // EXPECT is used because ASSERT needs a function that returns void.
        auto& m = menu();
        EXPECT_EQ(m.Texerrornuevo->text, m.Texerrormodifi->text);
        return m.Texerrornuevo->text;
    }
};

TEST_F(NicknameTest, AcceptedRegistrationStoresTheNameWholeAndShowsTheMainPanel) {
    // Names holding query syntax must reach the service exactly as typed.
    // (The service trims names at both ends, so none is typed with a space there.)
    const std::string names[] = {"Ana & Bob", "a=b", "#hash", "100%", "x+y", "two  spaces"};
    open_on_registration();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto& m = menu();
        // The first name finds the registration panel already open. Each accepted name leads to
        // the main panel, so from the second name on the panel has to be opened again.
        if (m.PanelAbierto != "nuevonick") m.nuevoNickname();
        register_through_panel(name);
        // controlsave holds the outcome: 1 is accepted here, while the tests below get 2 for a
        // taken name, 3 for a rename that was not performed and 0 for a failed connection.
        EXPECT_EQ(m.controlsave, 1);
        EXPECT_EQ(core::Preferences::current().get_string("NickName"), name);
        EXPECT_EQ(m.nickname, name);
        EXPECT_EQ(text_of("Tex_nombre"), name);
        EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
        EXPECT_TRUE(service_has(service_->store(), name)) << "the service stored another name";
    }
}

TEST_F(NicknameTest, EachRefusalShowsItsMessageReopensThePanelAndClearsAfterThreeSeconds) {
    auto& store = service_->store();
    // Registered from this install (with its secret), as the menu registers them.
    const std::string secret = core::Preferences::current().install_secret();
    ASSERT_EQ(store.register_name("Taken"), ranking_server::NameOutcome::accepted);
    ASSERT_EQ(store.register_name("Known", secret), ranking_server::NameOutcome::accepted);
    core::Preferences::current().set_string("NickName", "Known");
    // "Ghost" is unknown to the service: renaming it is not performed.
    struct Case { const char* stored; bool change; const char* typed; int code; const char* message; const char* panel; };
    const Case cases[] = {
        {"Known", false, "Taken", 2, "NickName already exists", "nuevonick"},
        {"Known", true, "Taken", 2, "NickName already exists", "modifinick"},
        {"Ghost", true, "Fresh", 3, "The action could not be performed", "modifinick"},
    };
    open_menu_and_start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.change ? " (change)" : " (registration)"));
        auto& m = menu();
        core::Preferences::current().set_string("NickName", c.stored);
        m.CerrarPanel();
        if (c.change) m.ModifiNickname();
        else m.nuevoNickname();
        ASSERT_TRUE(tap(c.change ? "NickName2" : "NickName1"));
        type(c.typed);
        ASSERT_TRUE(tap(c.change ? "botonsavemodifi" : "botonsavenuevo"));
        ASSERT_TRUE(tick_until([&] { return m.nickname_requests_in_flight() == 0 && !m.swchangeNick; }));
        EXPECT_EQ(m.controlsave, c.code);
        EXPECT_EQ(error_line(), c.message);
        EXPECT_EQ(m.PanelAbierto, c.panel) << "the panel of the request opens again";
        const auto& field = c.change ? m.NickName2 : m.NickName1;
        EXPECT_EQ(field->text(), "") << "reopening empties the typed text";
        EXPECT_TRUE((c.change ? m.botonsavemodifi : m.botonsavenuevo)->interactable);
        EXPECT_EQ(core::Preferences::current().get_string("NickName"), c.stored) << "nothing stored";
        tick_seconds(2.8f);
        EXPECT_EQ(error_line(), c.message) << "still shown before 3 seconds";
        tick_seconds(0.3f);
        EXPECT_EQ(error_line(), "") << "emptied after 3 seconds";
    }
    EXPECT_TRUE(service_has(store, "Taken"));
    EXPECT_FALSE(service_has(store, "Fresh"));
}

TEST_F(NicknameTest, ANetworkFailureIsAConnectionErrorAndTheMessageOutlivesLeavingThePanel) {
    open_on_registration();
    auto& m = menu();
    // Stopped after the menu has opened, so that the registration request is the one that fails.
    service_->stop();
    ASSERT_TRUE(tap("NickName1"));
    type("Nobody");
    ASSERT_TRUE(tap("botonsavenuevo"));
    EXPECT_FALSE(m.botonsavenuevo->interactable) << "no second request while one runs";
    ASSERT_TRUE(tick_until([&] { return m.nickname_requests_in_flight() == 0 && !m.swchangeNick; }));
    EXPECT_EQ(m.controlsave, 0);
    EXPECT_EQ(error_line(), "Connection error");
    EXPECT_EQ(m.PanelAbierto, "nuevonick");
    // The panel is left while the message still has its three seconds to run. The check after 3.1
    // seconds shows that the clearing is not tied to the open panel.
    ASSERT_TRUE(tap("Salirnuevo"));
    EXPECT_EQ(m.PanelAbierto, "PanelnoNick");
    tick_seconds(3.1f);
    EXPECT_EQ(error_line(), "");
    // has_key tells a name that was never stored from one stored as empty text.
    EXPECT_FALSE(core::Preferences::current().has_key("NickName"));
}

TEST_F(NicknameTest, AnAcceptanceArrivingAfterThePanelWasLeftStillStoresTheName) {
    open_on_registration();
    auto& m = menu();
    ASSERT_TRUE(tap("NickName1"));
    type("Late Bloomer");
    ASSERT_TRUE(tap("botonsavenuevo"));
    // Makes sure the request is still open when the panel is left. Were it already answered, the
    // test would cover the usual order instead.
    ASSERT_EQ(m.nickname_requests_in_flight(), 1);
    ASSERT_TRUE(tap("Salirnuevo"));  // left before the answer came
    EXPECT_EQ(m.PanelAbierto, "PanelnoNick");
    ASSERT_TRUE(tick_until([&] { return m.nickname_requests_in_flight() == 0 && !m.swchangeNick; }));
    EXPECT_EQ(core::Preferences::current().get_string("NickName"), "Late Bloomer");
    // The late acceptance also moves the player on, from the notice about playing without a name
    // to the main panel.
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
    EXPECT_FALSE(shown(m.PanelnoNick));
}

TEST_F(NicknameTest, ReservedOrEmptyNamesSendNothingAndTurnTheLabelRed) {
    open_on_registration();
    auto& m = menu();
    // Read before the first press, so that the check after the loop can show that red is a real
    // change of colour.
    const render::Color rest = m.TexEnternuevo->color;
    for (const char* typed : {"", "Player", "player"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(tap("NickName1"));
        type(typed);
        ASSERT_TRUE(tap("botonsavenuevo"));
        // A request would be counted right after the press, as the late acceptance test shows with
        // its count of 1, so no waiting is needed here.
        EXPECT_EQ(m.nickname_requests_in_flight(), 0) << "no request";
        EXPECT_EQ(m.TexEnternuevo->color, (render::Color{1, 0, 0, 1}));
        EXPECT_EQ(m.PanelAbierto, "nuevonick");
        EXPECT_TRUE(m.botonsavenuevo->interactable);
        tick(3);
    }
    EXPECT_NE(rest, m.TexEnternuevo->color);
    // "Player" and "player" are refused but "PLAYER" is accepted, so the check compares exact
    // spellings and does not ignore case.
    register_through_panel("PLAYER");
    EXPECT_EQ(core::Preferences::current().get_string("NickName"), "PLAYER") << "the word in capitals is valid";
    EXPECT_TRUE(service_has(service_->store(), "PLAYER"));
}

TEST_F(NicknameTest, DecliningPlaysAsPlayerAndTheChangePanelThenRegisters) {
    open_on_registration();
    auto& m = menu();
    ASSERT_TRUE(tap("Salirnuevo"));
    EXPECT_EQ(m.PanelAbierto, "PanelnoNick");
    // rfind with a start position of 0 can match at the very beginning only, which makes this a
    // prefix test.
    EXPECT_EQ(text_of("texto2").rfind("To participate", 0), 0u);
    // The notice has two ways out: this one returns to registration, and SalirNoNick below accepts
    // playing without a name.
    ASSERT_TRUE(tap("CancelarnoNick"));
    EXPECT_EQ(m.PanelAbierto, "nuevonick");
    ASSERT_TRUE(tap("Salirnuevo"));
    ASSERT_TRUE(tap("SalirNoNick"));
    EXPECT_EQ(core::Preferences::current().get_string("NickName"), "Player");
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");
    EXPECT_EQ(text_of("Tex_nombre"), "Player");

    // "Player" is stored by now, yet it counts as having no name, so the button leads to
    // registration. With a registered name the same button opens "modifinick", as the next test
    // shows.
    ASSERT_TRUE(tap("BotonNick"));
    EXPECT_EQ(m.PanelAbierto, "nuevonick") << "a player without a registered name registers one";
    register_through_panel("Wren");
    EXPECT_EQ(core::Preferences::current().get_string("NickName"), "Wren");
}

TEST_F(NicknameTest, AChangeSendsTheStoredAndTheTypedNameAndStoresTheNewOne) {
    ASSERT_EQ(service_->store().register_name("Old Name", core::Preferences::current().install_secret()),
              ranking_server::NameOutcome::accepted);
    core::Preferences::current().set_string("NickName", "Old Name");
    open_menu_and_start();
    auto& m = menu();
    ASSERT_TRUE(tap("BotonNick"));
    EXPECT_EQ(m.PanelAbierto, "modifinick");
    EXPECT_EQ(text_of("TexNikmodifi1"), "Old Name");
    EXPECT_EQ(text_of("TexNikmodifi"), " Enter new nickname");
    ASSERT_TRUE(tap("NickName2"));
    type("New & Improved");
    ASSERT_TRUE(tap("botonsavemodifi"));
    ASSERT_TRUE(tick_until([&] { return m.nickname_requests_in_flight() == 0 && !m.swchangeNick; }));
    EXPECT_EQ(m.controlsave, 1);
    EXPECT_EQ(core::Preferences::current().get_string("NickName"), "New & Improved");
    EXPECT_TRUE(service_has(service_->store(), "New & Improved"));
    EXPECT_FALSE(service_has(service_->store(), "Old Name"));
    EXPECT_EQ(m.PanelAbierto, "PanelPricipal");

    // Renaming to a taken name: the change panel reopens with the message.
    ASSERT_EQ(service_->store().register_name("Someone"), ranking_server::NameOutcome::accepted);
    ASSERT_TRUE(tap("BotonNick"));
    ASSERT_TRUE(tap("NickName2"));
    type("Someone");
    ASSERT_TRUE(tap("botonsavemodifi"));
    ASSERT_TRUE(tick_until([&] { return m.nickname_requests_in_flight() == 0 && !m.swchangeNick; }));
    EXPECT_EQ(error_line(), "NickName already exists");
    EXPECT_EQ(m.PanelAbierto, "modifinick");
    EXPECT_EQ(core::Preferences::current().get_string("NickName"), "New & Improved");

    // Leaving greys the label.
    ASSERT_TRUE(tap("Salirmodifi"));
    EXPECT_EQ(m.TexEntermodifi->color, (render::Color{0.5f, 0.5f, 0.5f, 1}));
}

// Counting from the first error, the second comes at about 2.0 seconds and the check at about 3.1.
// A clearing that restarted with the second error would not be due until about 5.0.
TEST_F(NicknameTest, ASecondErrorWithinThreeSecondsIsClearedByTheFirstClearing) {
    ASSERT_EQ(service_->store().register_name("Taken"), ranking_server::NameOutcome::accepted);
    open_on_registration();
    register_through_panel("Taken");
    tick_seconds(2.0f);
    menu().nuevoNickname();
    register_through_panel("Taken");
    EXPECT_EQ(error_line(), "NickName already exists");
    tick_seconds(1.1f);
    EXPECT_EQ(error_line(), "") << "the first clearing empties both lines at its own time";
}

}  // namespace
