// Surface looks shared by renderers: the colour "_Color" (alpha blends), a texture, lit or not.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/render/color.h"
#include "platform/render/texture.h"

namespace aranea::render {

enum class BlendMode { automatic, opaque, alpha, additive };

class Material {
public:
    Material() = default;
    explicit Material(Color c, bool lit = true) : lit(lit) { set_color(c); }
    // The main colour; the same value as color_property("_Color").
    Color color() const { return color_property("_Color"); }
    void set_color(Color c) { set_color_property("_Color", c); }
    // Named colour properties; an unknown name reads as opaque white.
    Color color_property(const std::string& name) const;
    void set_color_property(const std::string& name, Color c) { colors_[name] = c; }
    bool has_property(const std::string& name) const { return colors_.count(name) != 0; }

    TexturePtr texture;                 // multiplied with the colour; none = white
    glm::vec2 texture_scale{1, 1};      // uv tiling
    bool lit = true;                    // ambient + lights, or the flat colour
    bool double_sided = false;          // draw back faces too
    Color emission{0, 0, 0, 0};         // added after lighting (rgb), for glowing parts
    // automatic: blended when the colour's alpha is below 1 or the texture has alpha, else opaque.
    BlendMode blend = BlendMode::automatic;
    int render_queue = 0;               // among blended ones: higher draws later

    // A new material with the same settings (renderers share materials by pointer).
    std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }

private:
    std::map<std::string, Color> colors_{{"_Color", colors::white}};
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace aranea::render
