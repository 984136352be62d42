// Small UI helpers of the multiplayer components: a missing object or widget is ignored.
#pragma once
#include <string>

#include "platform/core/object.h"
#include "platform/ui/painter.h"

namespace aranea::multiplayer {

void poner_texto(const core::Ref<core::Object>& o, const std::string& text);
std::string leer_texto(const core::Ref<core::Object>& o);
void poner_color_texto(const core::Ref<core::Object>& o, ui::Color c);
void poner_color_imagen(const core::Ref<core::Object>& o, ui::Color c);
void mostrar(const core::Ref<core::Object>& o, bool on);
bool visible(const core::Ref<core::Object>& o);
// Switches the Image widget of o on or off (the object stays active).
void imagen_activa(const core::Ref<core::Object>& o, bool on);
bool imagen_activa(const core::Ref<core::Object>& o);

}  // namespace aranea::multiplayer
