/*
 * Connects the menu's cells and ranking rows to their child objects and to the menu. The three
 * pressable cells bind their button in awake, write their label in start, and on a press look up
 * the object "Menu" and pass it their Id. Ranking rows have no button: Inicio fills their fields
 * and calls Iniciar again whenever the visible rows change. Missing children, buttons or menu are
 * skipped.
 */
#include <string>

#include "frontend/inicio.h"
#include "frontend/item.h"
#include "frontend/item_avat.h"
#include "frontend/item_c.h"
#include "frontend/item_r.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace aranea::frontend {
namespace {

// Gives null both when the child is absent and when it lacks the component, so callers need a
// single test.
template <class T>
T* child(core::Object& o, const char* name) {
    core::Transform* t = o.transform().find(name);
    return t ? t->object().get<T>() : nullptr;
}

void show_id(core::Object& o, int id) {
    if (auto* t = child<ui::Text>(o, "Id")) t->text = std::to_string(id);
}

// Cells are copies of a template: each copy binds its own button to itself.
template <class Cell>
void bind_button(Cell* cell) {
    if (auto* b = cell->object().template get<ui::Button>()) b->add_listener([cell] { cell->OnClick(); });
}

Inicio* menu_of(core::World& w) {
    core::Object* menu = w.find("Menu");
    return menu ? menu->get<Inicio>() : nullptr;
}

}  // namespace

void Item::awake() { bind_button(this); }
void Item::start() { show_id(object(), Id); }
void Item::OnClick() {
    if (Inicio* m = menu_of(world())) m->Banderaseleccionada(Id);
}

void ItemAvat::awake() { bind_button(this); }
void ItemAvat::start() { show_id(object(), Id); }
void ItemAvat::OnClick() {
    if (Inicio* m = menu_of(world())) m->Avatarseleccionada(Id);
}

void ItemC::awake() { bind_button(this); }
void ItemC::start() {
    show_id(object(), Id);
    if (auto* img = child<ui::Image>(object(), "Image")) img->sprite = icon;
}
// Goes to camposeleccionado directly and not through generalC, so the sprites of the five tabs
// stay as they are.
void ItemC::OnClick() {
    if (Inicio* m = menu_of(world())) m->camposeleccionado(Id);
}

void ItemR::Iniciar() {
    core::Object& o = object();
    if (auto* img = child<ui::Image>(o, "Image")) img->sprite = icon;
    if (auto* t = child<ui::Text>(o, "Text")) t->text = std::to_string(ind);
    if (auto* t = child<ui::Text>(o, "Nombre")) t->text = Nombre;
    if (auto* img = child<ui::Image>(o, "Pos")) img->sprite = pos;
}

}  // namespace aranea::frontend
