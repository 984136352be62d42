/*
 * Changes scene behind a cover with sequences that share async: esperar_carga starts a held-back
 * load, cargar polls it once per frame and lets it activate. cerrar_luego then keeps the cover up
 * for 2 real seconds before cerrarcarga hides it. CargarEscena is the way in and ignores calls
 * while a load is unfinished.
 */
#include "frame/loading.h"

#include "platform/anim/state_animator.h"
#include "platform/core/singleton.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace aranea::frame {

void Loading::awake() {
    if (core::become_instance(Instancia, *this))
        if (auto* p = panele.get()) p->set_active(false);
    // One index serves both objects, so they show the same sprite; with fewer than 3 sprites both
    // keep what they had.
    if (colores.size() >= 3) {
        int i = world().random().range(0, 3);
        for (auto* o : {Anima1.get(), Anima2.get()})
            if (o)
                if (auto* img = o->get<ui::Image>()) img->sprite = colores[size_t(i)];
    }
}

void Loading::on_destroy() {
    core::release_instance(Instancia, *this);
}

// An empty string clears the caption, while nullptr makes CargarEscena skip set_caption.
const char* Loading::caption_for(const std::string& scene) {
    if (scene == "Juego") return "Multiplayer Game";
    if (scene == "Local") return "One Player Game";
    if (scene == "Menu") return "";
    return nullptr;
}

void Loading::set_caption(const std::string& text) {
    if (auto* o = iLoading.get())
        if (auto* t = o->get<ui::Text>()) t->text = text;
}

bool Loading::screen_visible() const {
    auto* p = panele.get();
    return p && p->active_self();
}

void Loading::CargarEscena(const std::string& scene) {
    if (async && !async->is_done()) return;  // a second tap during a switch changes nothing
    if (const char* c = caption_for(scene)) set_caption(c);
    // A scene left while paused would open frozen, its timers and this cover with it.
    world().time().set_scale(1);
    start_sequence(cargar(scene));
}

core::Sequence Loading::esperar_carga(std::string scene) {
    async = world().scenes().load_async(scene);
    async->allow_activation(false);
    core::LoadHandle* handle = async.get();
    co_await core::wait_until([handle] { return handle->is_done(); });
}

// Takes the name by value because the sequence outlives the call to CargarEscena and its
// reference.
core::Sequence Loading::cargar(std::string scene) {
    if (auto* p = panele.get()) p->set_active(true);
    if (auto* p = Panel.get())
        if (auto* a = p->get<anim::StateAnimator>()) {
            a->set_enabled(true);
            a->play("bolitas");
        }
    start_sequence(esperar_carga(scene));
    // Copied after esperar_carga is started, because that sequence puts the new handle in async;
    // an earlier copy would hold the previous load or null.
    auto handle = async;
    for (;;) {
        // Waiting for is_done alone would not end: activation stays held back until this branch
        // allows it.
        if (handle && (handle->is_done() || handle->progress() >= LoadingTunables::held_back_progress)) {
            handle->allow_activation(true);
            start_sequence(cerrar_luego());
            co_return;
        }
        co_await core::next_frame();
    }
}

// Real time, so a game speed of 0 in the new scene cannot keep the cover up.
core::Sequence Loading::cerrar_luego() {
    co_await core::wait_real_seconds(LoadingTunables::close_delay);
    cerrarcarga();
}

void Loading::cerrarcarga() {
    if (auto* p = panele.get()) p->set_active(false);
    if (auto* p = Panel.get())
        if (auto* a = p->get<anim::StateAnimator>()) a->set_enabled(false);
}

}  // namespace aranea::frame
