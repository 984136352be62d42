#include "platform/ui/imgui_backend.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/render/gpu.h"
#include "platform/ui/font_atlas_cache.h"
#include "platform/ui/gui_draw.h"
#include "platform/ui/painter.h"
#include "platform/ui/text_shaper.h"

namespace aranea::ui {

namespace {

// Glyph sizes baked into the atlas (pixels); texts are drawn from the nearest one.
constexpr float small_font = 20, large_font = 46;

ImU32 to_u32(Color c) {
    auto b = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

class ImPainter final : public Painter {
public:
    ImPainter(ImDrawList* dl, float h, ImFont* const* fonts, TextShaper* shaper)
        : dl_(dl), h_(h), fonts_(fonts), shaper_(shaper && shaper->ready() ? shaper : nullptr) {}
    // Whether a text of this frame drew from the shaper's atlas.
    bool drew_shaped_text() const { return atlas_ != 0; }

    void fill_rect(const Rect& r, Color c, float rounding) override {
        if (c.a <= 0) return;
        dl_->AddRectFilled(tl(r), br(r), to_u32(c), std::min(rounding, std::min(r.width, r.height) / 2));
    }
    void frame_rect(const Rect& r, Color c, float thickness, float rounding) override {
        if (c.a <= 0) return;
        float t = thickness / 2;
        Rect in{r.x + t, r.y + t, r.width - thickness, r.height - thickness};
        dl_->AddRect(tl(in), br(in), to_u32(c), std::min(rounding, std::min(r.width, r.height) / 2), 0, thickness);
    }
    void image(const render::Texture& t, const Rect& r, glm::vec2 uv0, glm::vec2 uv1, Color tint) override {
        uint32_t name = render::gpu::texture_name(t);
        if (!name) return;
        dl_->AddImage(reinterpret_cast<ImTextureID>(intptr_t(name)), tl(r), br(r), ImVec2(uv0.x, uv0.y),
                      ImVec2(uv1.x, uv1.y), to_u32(tint));
    }
    void text(std::string_view s, const Rect& box, const TextStyle& st) override {
        if (s.empty() || st.size <= 0.5f || st.color.a <= 0) return;
        // The atlas (four megabytes and its smaller levels) goes up with the first text drawn:
        // a frame of pictures alone, as the start frame of the menu, uploads none of it.
        if (shaper_ && !atlas_) {
            atlas_ = render::gpu::texture_name(*shaper_->atlas());
            if (!atlas_) shaper_ = nullptr;
        }
        if (shaper_) return shaped_text(s, box, st);
        ImFont* f = font(st.size, st.bold);
        float wrap = st.wrap ? std::max(1.0f, box.width) : 0.0f;
        // Lines, wrapped at word boundaries and at new lines.
        struct Line { const char* b; const char* e; float w; };
        std::vector<Line> lines;
        const char* p = s.data();
        const char* end = s.data() + s.size();
        float scale = st.size / f->FontSize;
        while (p < end) {
            const char* nl = std::find(p, end, '\n');
            const char* stop = nl;
            if (wrap > 0) {
                const char* w = f->CalcWordWrapPositionA(scale, p, nl, wrap);
                if (w == p) w = p + 1;   // one glyph wider than the box still takes a line
                stop = std::min(w, nl);
            }
            const char* trim = stop;
            while (trim > p && trim[-1] == ' ') --trim;
            float lw = f->CalcTextSizeA(st.size, FLT_MAX, 0, p, trim).x;
            lines.push_back({p, trim, lw});
            p = stop;
            if (p < end && *p == '\n') ++p;
            else
                while (p < end && *p == ' ') ++p;
        }
        float line_h = st.size;
        float total = line_h * float(lines.size());
        int col = int(st.anchor) % 3, row = int(st.anchor) / 3;
        float top = h_ - box.y_max();   // gui coordinates, y down
        float y = row == 0 ? top : row == 1 ? top + (box.height - total) / 2 : top + box.height - total;
        ImU32 c = to_u32(st.color);
        ImU32 sc = to_u32(Color(0, 0, 0, st.color.a * 0.65f));
        float off = std::max(1.0f, st.size / 14);
        for (const Line& l : lines) {
            float x = col == 0 ? box.x : col == 1 ? box.x + (box.width - l.w) / 2 : box.x_max() - l.w;
            if (st.shadow) dl_->AddText(f, st.size, ImVec2(x + off, y + off), sc, l.b, l.e);
            dl_->AddText(f, st.size, ImVec2(x, y), c, l.b, l.e);
            y += line_h;
        }
    }
    glm::vec2 measure(std::string_view s, float size, bool bold, float wrap_width) override {
        if (shaper_) {
            float w = 0;
            auto lines = shaper_->wrap(s, size, bold, wrap_width);
            for (const std::string& l : lines) w = std::max(w, shaper_->width(l, size, bold));
            return {w, size * float(lines.size())};
        }
        ImFont* f = font(size, bold);
        ImVec2 v = f->CalcTextSizeA(size, FLT_MAX, wrap_width, s.data(), s.data() + s.size());
        return {v.x, v.y};
    }
    void push_clip(const Rect& r) override { dl_->PushClipRect(tl(r), br(r), true); }
    void pop_clip() override { dl_->PopClipRect(); }

private:
    // Same layout as the plain path, but with glyph quads from the shaper's atlas, whose lines
    // bring their own widths and glyph positions.
    void shaped_text(std::string_view s, const Rect& box, const TextStyle& st) {
        std::vector<std::string> lines = shaper_->wrap(s, st.size, st.bold, st.wrap ? std::max(1.0f, box.width) : 0.0f);
        const float line_h = st.size;
        const float total = line_h * float(lines.size());
        const int col = int(st.anchor) % 3, row = int(st.anchor) / 3;
        const float top = h_ - box.y_max();   // gui coordinates, y down
        float y = row == 0 ? top : row == 1 ? top + (box.height - total) / 2 : top + box.height - total;
        const ImU32 c = to_u32(st.color);
        const ImU32 picture = to_u32(Color(1, 1, 1, st.color.a));
        // Texts over pictures and the match get a dark rim and a drop shadow, so they read on
        // white walls, a flash and the sky alike.
        const ImU32 rim = to_u32(Color(0, 0, 0, st.color.a * 0.55f));
        const ImU32 drop = to_u32(Color(0, 0, 0, st.color.a * 0.6f));
        const float off = std::max(1.0f, st.size / 14), edge = std::max(1.0f, st.size / 22);
        ImTextureID tex = reinterpret_cast<ImTextureID>(intptr_t(atlas_));
        for (const std::string& text : lines) {
            const ShapedLine& l = shaper_->line(text, st.size, st.bold);
            float x = col == 0 ? box.x : col == 1 ? box.x + (box.width - l.width) / 2 : box.x_max() - l.width;
            // Whole pixels keep the glyph bitmaps sharp. The rounded height goes into yy and y
            // stays exact, so rounding errors do not add up over many lines.
            x = std::round(x);
            const float yy = std::round(y);
            // Draws the line once, shifted by dx and dy. Glyphs marked color are left out of
            // shadow passes and otherwise drawn with white at the text's alpha, so they keep their
            // own colours.
            auto put = [&](float dx, float dy, ImU32 tint, bool shadow_pass) {
                for (const PlacedGlyph& g : l.glyphs) {
                    if (shadow_pass && g.color) continue;
                    dl_->AddImage(tex, ImVec2(x + g.p0.x + dx, yy + g.p0.y + dy), ImVec2(x + g.p1.x + dx, yy + g.p1.y + dy),
                                  ImVec2(g.uv0.x, g.uv0.y), ImVec2(g.uv1.x, g.uv1.y), g.color && !shadow_pass ? picture : tint);
                }
            };
            if (st.shadow) {
                put(off, off, drop, true);
                // Eight copies, an eighth of a turn apart, form the rim: at size 44 they sit 2
                // pixels out. With the drop shadow and the text itself, a plain glyph costs ten
                // quads, painted back to front.
                for (int k = 0; k < 8; ++k) {
                    const float a = float(k) * 0.785398f;
                    put(std::cos(a) * edge, std::sin(a) * edge, rim, true);
                }
            }
            put(0, 0, c, false);
            y += line_h;
        }
    }
    // Flips y: on a height of 1080, a rectangle at y 100 and 50 high has its top at 930 and its
    // bottom at 980.
    ImVec2 tl(const Rect& r) const { return ImVec2(r.x, h_ - r.y_max()); }
    ImVec2 br(const Rect& r) const { return ImVec2(r.x_max(), h_ - r.y); }
    ImFont* font(float size, bool bold) const {
        // Sizes above 20 * 1.35 = 27 use the large bake, so bold text of 30 picks index 3. A slot
        // left null by a missing file falls back to ImGui's current font.
        int i = (bold ? 2 : 0) + (size > small_font * 1.35f ? 1 : 0);
        return fonts_[i] ? fonts_[i] : ImGui::GetFont();
    }
    ImDrawList* dl_;
    float h_;
    ImFont* const* fonts_;
    TextShaper* shaper_ = nullptr;
    uint32_t atlas_ = 0;
};

}  // namespace

struct UiSystem::Backend::Impl {
    ImGuiContext* ctx = nullptr;
    ImFont* fonts[4] = {nullptr, nullptr, nullptr, nullptr};   // regular small, large; bold small, large
    ImVector<ImWchar> ranges;
    std::shared_ptr<TextShaper> shaper;
    GuiDraw gl;
};

// The library's own fonts for texts drawn without the shaper.
void load_atlas_fonts(ImFont* (&fonts)[4], ImVector<ImWchar>& ranges) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontGlyphRangesBuilder rb;
    rb.AddRanges(io.Fonts->GetGlyphRangesDefault());    // Basic Latin, Latin-1
    rb.AddRanges(io.Fonts->GetGlyphRangesCyrillic());
    static const ImWchar extra[] = {
        0x0100, 0x024F,   // Latin Extended-A and -B
        0x0370, 0x03FF,   // Greek
        0x1F00, 0x1FFF,   // Greek with accents
        0x2010, 0x205E,   // punctuation: dashes, quotes, ellipsis
        0x20AC, 0x20AC,   // euro sign
        0x2190, 0x2193,   // arrows
        0x25A0, 0x25CF,   // squares, triangles, circles
        0,
    };
    rb.AddRanges(extra);
    rb.BuildRanges(&ranges);

    const std::string dir = ARANEA_UI_FONT_DIR;
    const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    std::vector<AtlasFont> wanted;
    for (int bold = 0; bold < 2; ++bold) {
        std::string path = dir + "/" + files[bold];
        if (!core::file_exists(path))
            core::log_warning("ui fonts", path + " missing: texts use the built-in font (Latin only)");
        for (int big = 0; big < 2; ++big) wanted.push_back(AtlasFont{path, big ? large_font : small_font, big ? 1 : 2});
    }
    // Rasterising every glyph of four fonts was a tenth of the start: a later start reads it.
    std::vector<ImFont*> made = FontAtlasCache().fill(*io.Fonts, wanted, ranges.Data);
    for (size_t i = 0; i < made.size() && i < 4; ++i) fonts[i] = made[i];
    if (!fonts[0]) {
        // A built atlas takes no more fonts: without the regular face all texts use the built-in one.
        io.Fonts->Clear();
        for (ImFont*& f : fonts) f = nullptr;
        io.Fonts->AddFontDefault();
    }
}

std::unique_ptr<UiSystem::Backend> UiSystem::Backend::create() {
    if (!render::gpu::available()) return nullptr;
    auto b = std::make_unique<Backend>();
    b->impl = std::make_unique<Impl>();
    Impl& d = *b->impl;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    d.ctx = ImGui::CreateContext();
    ImGui::SetCurrentContext(d.ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;

    // UIs drawing into one window at once (the start frame's and the game's) share one shaper:
    // opening the fonts and uploading their atlas again was most of the start frame.
    static std::weak_ptr<TextShaper> shared;
    d.shaper = shared.lock();
    if (!d.shaper) {
        d.shaper = std::make_shared<TextShaper>();
        shared = d.shaper;
    }
    if (d.shaper->ready()) {
        // Every text goes through the shaper's own atlas; the library's atlas then serves only
        // its white pixel and line ends, which its small built-in font carries as well. Four
        // stored fonts were the largest upload of the first frame, and never shown.
        io.Fonts->AddFontDefault();
    } else {
        core::log_warning("ui fonts", "no shaping fonts; texts use the built-in atlas (Latin, Cyrillic, Greek)");
        d.shaper.reset();
        load_atlas_fonts(d.fonts, d.ranges);
    }
    // The lists are drawn with the renderer's stored program: the library's own backend
    // compiled its shaders at every start.
    bool ok = d.gl.init();
    if (!ok) {
        core::log_error("ui", "drawing backend did not start");
        ImGui::DestroyContext(d.ctx);
        ImGui::SetCurrentContext(previous);
        return nullptr;
    }
    ImGui::SetCurrentContext(previous ? previous : d.ctx);
    return b;
}

UiSystem::Backend::~Backend() {
    if (!impl || !impl->ctx) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(impl->ctx);
    ImGui::DestroyContext(impl->ctx);
    if (previous != impl->ctx) ImGui::SetCurrentContext(previous);
}

void UiSystem::Backend::draw(UiSystem& ui, int w, int h) {
    ImGui::SetCurrentContext(impl->ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    if (impl->shaper) impl->shaper->begin_frame();
    ImPainter painter(ImGui::GetBackgroundDrawList(), float(h), impl->fonts, impl->shaper.get());
    ui.paint(painter);
    if (impl->shaper) {
        // The glyphs met this frame go up before the lists that use them are drawn.
        impl->shaper->end_frame();
        if (painter.drew_shaped_text()) render::gpu::texture_name(*impl->shaper->atlas());
    }
    ImGui::Render();
    impl->gl.render(ImGui::GetDrawData());
}

}  // namespace aranea::ui
