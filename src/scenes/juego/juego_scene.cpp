#include "multiplayer/lobby_shell.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "scenes/menu/menu_widgets.h"
#include "scenes/scene_builders.h"
#include "scenes/scenes.h"
#include "scenes/ui_build.h"

namespace aranea::scenes {

void build_juego(core::SceneBuild& b, const SceneOptions&) {
    build_frame_objects(b);
    core::World& w = b.world();

    core::Object* cam = w.create("Main Camera");
    cam->set_tag("MainCamera");
    auto* camera = cam->add<render::Camera>();
    camera->background = render::Color{0.02f, 0.02f, 0.04f, 1};

    core::Object* director = w.create("nueva_arana");
    auto* shell = director->add<multiplayer::LobbyShell>();

    core::Object* canvas_root = w.create("CanvasLobby");
    auto* canvas = canvas_root->add<ui::Canvas>();
    canvas->reference_resolution = {1280, 720};
    canvas_root->add<ui::RectTransform>();

    core::Object* backdrop = ui_object(w, "fondo", canvas_root);
    stretch(backdrop);
    backdrop->add<ui::Image>(render::Sprite::load("art/ui/menu_backdrop.png"));

    core::Object* box = menu::box(w, "PanelLobby", canvas_root, {760, 360});
    menu::label(w, "titulo", box, "Multiplayer Game", {0.5f, 1.0f}, {0, -60}, {700, 60}, 40);
    menu::label(w, "aviso", box, "Online rooms are not open yet.\nPlay a One Player Game meanwhile.",
                {0.5f, 0.5f}, {0, 10}, {680, 110}, 26);
    menu::button(w, "BotonVolver", box, "Back", {0.5f, 0.0f}, {0, 70}, {260, 70}, [shell] { shell->volver(); });
}

}  // namespace aranea::scenes
