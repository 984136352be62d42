// The scene loader: switches scenes behind a full-screen loading screen with a caption.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene_manager.h"

namespace aranea::render { class Sprite; }

namespace aranea::frame {

struct LoadingTunables {
    static constexpr float close_delay = 2.0f;       // s the screen stays into the new scene
    static constexpr float held_back_progress = 0.9f; // where a held-back load waits
};

class Loading : public core::ComponentOf<Loading> {
public:
    static inline Loading* Instancia = nullptr;

    core::Ref<core::Object> panele;   // root of the loading screen
    core::Ref<core::Object> Panel;    // carries the loading screen's state animator
    core::Ref<core::Object> Anima1, Anima2;
    std::vector<std::shared_ptr<render::Sprite>> colores;  // at least 3
    core::Ref<core::Object> iLoading; // caption text
    std::shared_ptr<core::LoadHandle> async;

    void awake() override;
    void on_destroy() override;

    // Sets the caption, restores normal game speed and loads the scene behind the loading screen.
    void CargarEscena(const std::string& scene);
    // Hides the loading screen.
    void cerrarcarga();

    // The caption a scene name gives; nullptr leaves the caption as it was.
    static const char* caption_for(const std::string& scene);
    bool screen_visible() const;

private:
    core::Sequence cargar(std::string scene);
    core::Sequence esperar_carga(std::string scene);
    core::Sequence cerrar_luego();
    void set_caption(const std::string& text);
};

}  // namespace aranea::frame
