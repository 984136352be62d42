/*
 * Creates the objects that the frame around a scene needs: the loading screen, the music and state
 * object, a second state object, the connectivity check and the advert objects. A scene builder
 * calls the public function with its build, and the objects land in that build's world. Components
 * are wired here through plain member assignments, so the frame code finds its images, texts and
 * clips already in place.
 */
#include "ads/game_adverts.h"
#include "frame/check_internet.h"
#include "frame/estado_juego.h"
#include "frame/estado_juego1.h"
#include "frame/loading.h"
#include "platform/anim/state_animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/texture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "scenes/scene_common.h"
#include "scenes/scenes.h"
#include "scenes/ui_build.h"

namespace aranea::scenes {
namespace {

// Builds the loading screen as one canvas with an opaque panel that holds everything else, then
// hands the parts to the Loading component.
void build_loading(core::World& w) {
    core::Object* root = w.create("Loading");
    auto* canvas = root->add<ui::Canvas>();
    canvas->sort_order = 1000;  // above every scene's own UI
    root->add<ui::RectTransform>();

    core::Object* panele = ui_object(w, "panele", root);
    stretch(panele);
    panele->add<ui::Image>(nullptr, ui::Color{0.02f, 0.02f, 0.03f, 1.0f});

    // The two pictures are 110 wide and their positions 140 apart, which leaves a gap of 30.
    // Neither gets a sprite here.
    core::Object* anima1 = ui_object(w, "Anima1", panele);
    anchored(anima1, {0.5f, 0.55f}, {-70, 0}, {110, 110});
    anima1->add<ui::Image>();
    core::Object* anima2 = ui_object(w, "Anima2", panele);
    anchored(anima2, {0.5f, 0.55f}, {70, 0}, {110, 110});
    anima2->add<ui::Image>();

    core::Object* caption = ui_object(w, "iLoading", panele);
    anchored(caption, {0.5f, 0.3f}, {0, 0}, {600, 60});
    auto* t = caption->add<ui::Text>("", 34);
    t->alignment = ui::TextAnchor::middle_center;
    t->bold = true;
    t->color = {0.92f, 0.9f, 0.85f, 1};

    core::Object* panel = ui_object(w, "Panel", panele);
    anchored(panel, {0.5f, 0.2f}, {0, 0}, {240, 24});
    add_loading_dots(w, panel);

    // Added last, once the objects it points to exist. The caption starts empty, and colores is
    // filled in the order red, green, blue.
    auto* loading = root->add<frame::Loading>();
    loading->panele = panele;
    loading->Panel = panel;
    loading->Anima1 = anima1;
    loading->Anima2 = anima2;
    loading->iLoading = caption;
    for (const char* c : {"art/loading/loading_red.png", "art/loading/loading_green.png", "art/loading/loading_blue.png"})
        loading->colores.push_back(render::Sprite::load(c));
}

}  // namespace

void build_frame_objects(core::SceneBuild& b) {
    core::World& w = b.world();
    build_loading(w);

    // One looping music source serves both clips, for the match and for the menu, so only one of
    // them plays through it at a time.
    core::Object* estado = w.create("EstadoJuego");
    auto* music = estado->add<audio::AudioSource>();
    music->set_loop(true);
    music->set_music(true);
    music->set_volume(0.6f);
    auto* ej = estado->add<frame::EstadoJuego>();
    ej->fondo05 = optional_clip("sound/music_match.ogg");
    ej->fondo06 = optional_clip("sound/music_menu.ogg");

    w.create("EstadoJuego1")->add<frame::EstadoJuego1>();
    w.create("CheckInternet")->add<frame::CheckInternet>();
    ads::build_ads_objects(b);
}

}  // namespace aranea::scenes
