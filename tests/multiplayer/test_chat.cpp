// The match chat: line format, the author from the room, six lines, no echo, empty sends,
// blinking and the map.
#include <gtest/gtest.h>

#include "multiplayer/chat.h"
#include "multiplayer/sala.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "sala_fixture.h"

using namespace aranea;
using namespace aranea::multiplayer;
using aranea::multiplayer::testing::SalaDePrueba;

namespace {

class ChatPanel : public ::testing::Test {
protected:
    void SetUp() override {
        core::Preferences::reset();
        core::Preferences::current().set_string("NickName", "Ana");
        auto* o = w.create("Chat");
        chat = o->add<Chat>();
        chat->sala = &sala;
        chat->boton_chat = w.create("boton_chat");
        chat->boton_chat->add<ui::Image>();
        chat->PanelChat = w.create("PanelChat");
        chat->Paneljugadores = w.create("Paneljugadores");
        chat->PanelRadar = w.create("PanelRadar");
        chat->CamaraRadar = w.create("CamaraRadar");
        chat->CamaraRadar->add<render::Camera>();
        chat->Texto = w.create("Texto");
        chat->Texto->add<ui::Text>();
        chat->mensaje = w.create("mensaje");
        field = chat->mensaje->add<ui::InputField>();
        sala.players = {{1, "Ana004"}, {2, "Bob007"}};
        w.tick(0.016f);
    }
    void TearDown() override { core::Preferences::reset(); }
    // A line as Bob (actor 2) or another actor sends it.
    void receive(const std::string& text, int sender = 2) { sala.handlers.at("RPC_chat")({"RPC_chat", {text}, sender}); }
    std::string shown() { return chat->Texto->get<ui::Text>()->text; }
    bool lit() { return chat->boton_chat->get<ui::Image>()->enabled(); }

    core::World w;
    SalaDePrueba sala;
    Chat* chat = nullptr;
    ui::InputField* field = nullptr;
};

TEST_F(ChatPanel, OwnLineShownAtOnceSentToOthersBufferedNeverEchoed) {
    EXPECT_FALSE(chat->PanelChat->active_self());
    chat->Ver_chat();
    field->set_text("hello");
    chat->chatenvia();
    ASSERT_EQ(sala.sent.size(), 1u);
    EXPECT_EQ(sala.sent[0].method, "RPC_chat");
    EXPECT_EQ(sala.sent[0].target, net::Target::OthersBuffered);
    EXPECT_EQ(arg_string(sala.sent[0].args, 0), "[Ana]-hello");
    // A lone line is shown with a newline after it, while the full list of six in the next test
    // ends without one.
    EXPECT_EQ(shown(), "[Ana]-hello\n");
    EXPECT_EQ(field->text(), "");
    field->set_text("");
    chat->chatenvia();  // empty: nothing sent, field stays empty
    EXPECT_EQ(sala.sent.size(), 1u);
    EXPECT_EQ(field->text(), "");
}

TEST_F(ChatPanel, SeventhLinePushesOutTheOldest) {
    for (int i = 1; i <= 7; ++i) receive("l" + std::to_string(i));
    EXPECT_EQ(chat->messagesPlayer.size(), 6u);
    EXPECT_EQ(shown(), "[Bob]-l2\n[Bob]-l3\n[Bob]-l4\n[Bob]-l5\n[Bob]-l6\n[Bob]-l7");
    receive("");  // ignored
    EXPECT_EQ(chat->messagesPlayer.front(), "[Bob]-l2");
}

TEST_F(ChatPanel, ClosedPanelBlinksOneSecondOnOneOffUntilOpened) {
    receive("hi");
    EXPECT_TRUE(chat->swavisochat);
    auto run = [&](int n) { for (int i = 0; i < n; ++i) w.tick(0.1f); };
    run(5);  // 0.5 s
    EXPECT_TRUE(lit());
    run(8);  // 1.3 s
    EXPECT_FALSE(lit());
    run(9);  // past 2 s the cycle starts again
    EXPECT_TRUE(lit());
    chat->Ver_chat();
    EXPECT_FALSE(chat->swavisochat);
    EXPECT_TRUE(lit());
    receive("again");  // open panel: no blinking
    EXPECT_FALSE(chat->swavisochat);
}

TEST_F(ChatPanel, TheAuthorShownIsTheRoomsNameForTheSenderNeverTheLinesText) {
    struct Case {
        int sender;
        std::string text;
        std::string shown;  // "" when the line is dropped
    };
    const Case cases[] = {
        {2, "[Ana]-give me your grenades", "[Bob]-give me your grenades"},
        {2, "[Bob]-as sent", "[Bob]-as sent"},
        {2, "[a] -no prefix", "[Bob]-[a] -no prefix"},
        {2, "[Ana]-", ""},
        {1, "hi", "[Ana]-hi"},
        {9, "from nobody in the room", ""},
        {0, "from the service itself", ""},
    };
    for (const auto& c : cases) {
        chat->messagesPlayer.clear();
        receive(c.text, c.sender);
        if (c.shown.empty()) {
            EXPECT_TRUE(chat->messagesPlayer.empty()) << c.text;
        } else {
            ASSERT_EQ(chat->messagesPlayer.size(), 1u) << c.text;
            EXPECT_EQ(chat->messagesPlayer[0], c.shown);
        }
    }
}

TEST_F(ChatPanel, OpeningHidesTheMapClosingDoesNotBringItBack) {
    // The camera is switched on first, so finding it off later shows that opening the chat did it.
    chat->CamaraRadar->get<render::Camera>()->set_enabled(true);
    chat->Ver_chat();
    EXPECT_FALSE(chat->PanelRadar->active_self());
    EXPECT_FALSE(chat->CamaraRadar->get<render::Camera>()->enabled());
    EXPECT_FALSE(chat->Paneljugadores->active_self());
    EXPECT_TRUE(chat->PanelChat->active_self());
    chat->Ver_chat();
    EXPECT_TRUE(chat->Paneljugadores->active_self());
    EXPECT_FALSE(chat->PanelChat->active_self());
    EXPECT_FALSE(chat->PanelRadar->active_self());
}

}  // namespace
