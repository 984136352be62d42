/*
 * Holds the spider colours and builds one material per colour for bodies and legs. The position in
 * a returned list is the colour number. Each call makes new materials, while the skin texture is
 * loaded once and shared by them.
 */
#include "models/palette.h"

#include "platform/core/files.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace aranea::models {

namespace {

// Black widow, tarantula brown, poison green, ash grey, blood red.
constexpr render::Color kBody[spider_colours] = {
    {0.12f, 0.11f, 0.13f, 1}, {0.45f, 0.28f, 0.14f, 1}, {0.24f, 0.42f, 0.12f, 1},
    {0.52f, 0.52f, 0.55f, 1}, {0.55f, 0.08f, 0.07f, 1}};

int clamp_colour(int c) { return (c < 0 || c >= spider_colours) ? 0 : c; }

render::TexturePtr skin() {
    // Runs on the first call only. The first path that exists and loads wins; a failed load moves
    // on to the next. A null result is remembered too, so the search is not repeated.
    static render::TexturePtr tex = [] {
        render::TexturePtr t;
        for (const char* p : {"textures/spider_skin.png", "art/textures/spider_skin.png"})
            if (core::Package::exists(p))
                if (auto r = render::Texture::load(p); r.is_ok()) { t = r.value(); break; }
        // The body materials tile the skin twice each way, which needs wrapping.
        if (t) t->wrap = render::TextureWrap::repeat;
        return t;
    }();
    return tex;
}

}  // namespace

render::Color spider_body_colour(int c) { return kBody[clamp_colour(c)]; }

render::Color spider_leg_colour(int c) {
    render::Color b = kBody[clamp_colour(c)];
    // Ash grey 0.52 becomes 0.42. The added 0.03 keeps dark colours from sinking to black: 0.12
    // stays 0.12.
    return {b.r * 0.75f + 0.03f, b.g * 0.75f + 0.03f, b.b * 0.75f + 0.03f, 1};
}

std::vector<std::shared_ptr<render::Material>> spider_body_materials() {
    std::vector<std::shared_ptr<render::Material>> out;
    for (int c = 0; c < spider_colours; ++c) {
        auto m = std::make_shared<render::Material>(spider_body_colour(c), true);
        // Without a packaged skin this is null and only the colour remains.
        m->texture = skin();
        m->texture_scale = {2, 2};
        out.push_back(m);
    }
    return out;
}

std::vector<std::shared_ptr<render::Material>> spider_leg_materials() {
    std::vector<std::shared_ptr<render::Material>> out;
    for (int c = 0; c < spider_colours; ++c) {
        auto m = std::make_shared<render::Material>(spider_leg_colour(c), true);
        m->blend = render::BlendMode::alpha;
        m->texture = skin();
        out.push_back(m);
    }
    return out;
}

}  // namespace aranea::models
