/*
 * Looks up named colours with find, so reading a missing name adds no entry.
 */
#include "platform/render/material.h"

namespace aranea::render {

Color Material::color_property(const std::string& name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? colors::white : it->second;
}

}  // namespace aranea::render
