#include "server/ranking/web/art_pack.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "server/ranking/document_encoding.h"

namespace aranea::ranking_server::web {
namespace {

std::string quoted_digest(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    char buf[24];
    std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
    return buf;
}

// Averages the source pixels under each cell pixel (premultiplied, so clear edges stay clean).
void draw_scaled(std::vector<unsigned char>& sheet, int sheet_w, const unsigned char* px, int w, int h,
                 int cell_x, int cell_y, const SheetGrid& g) {
    const float k = std::min(float(g.cell_w) / float(w), float(g.cell_h) / float(h));
    const int dw = std::max(1, int(float(w) * k)), dh = std::max(1, int(float(h) * k));
    const int ox = cell_x + (g.cell_w - dw) / 2, oy = cell_y + (g.cell_h - dh) / 2;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            int x0 = x * w / dw, x1 = std::max(x0 + 1, (x + 1) * w / dw);
            int y0 = y * h / dh, y1 = std::max(y0 + 1, (y + 1) * h / dh);
            float r = 0, gr = 0, b = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const unsigned char* q = px + (size_t(sy) * size_t(w) + size_t(sx)) * 4;
                    float al = q[3] / 255.0f;
                    r += q[0] * al;
                    gr += q[1] * al;
                    b += q[2] * al;
                    a += al;
                }
            unsigned char* d = sheet.data() + (size_t(oy + y) * size_t(sheet_w) + size_t(ox + x)) * 4;
            if (a > 0) {
                d[0] = static_cast<unsigned char>(r / a + 0.5f);
                d[1] = static_cast<unsigned char>(gr / a + 0.5f);
                d[2] = static_cast<unsigned char>(b / a + 0.5f);
            }
            d[3] = static_cast<unsigned char>(a / float((x1 - x0) * (y1 - y0)) * 255.0f + 0.5f);
        }
}

void append_bytes(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

// Percent positions: a sprite's place does not depend on the size the page shows it at.
std::string sprite_rules(const char* sheet_class, const char* prefix, const SheetGrid& g) {
    std::string out;
    char buf[96];
    const int rows = g.rows();
    for (int i = 0; i < g.count; ++i) {
        int c = i % g.columns, r = i / g.columns;
        double x = g.columns > 1 ? 100.0 * c / (g.columns - 1) : 0;
        double y = rows > 1 ? 100.0 * r / (rows - 1) : 0;
        std::snprintf(buf, sizeof buf, ".%s%d{background-position:%.4g%% %.4g%%}", prefix, i, x, y);
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "\n.%s{background-size:%d%% %d%%}\n", sheet_class, g.columns * 100, rows * 100);
    out += buf;
    return out;
}

StaticFile make_file(std::string bytes, const char* type, bool compress) {
    StaticFile f;
    f.etag = quoted_digest(bytes);
    f.type = type;
    if (compress) {
        std::string z = gzip_bytes(bytes);
        if (!z.empty()) f.gzip = std::make_shared<const std::string>(std::move(z));
    }
    f.plain = std::make_shared<const std::string>(std::move(bytes));
    return f;
}

constexpr const char* kStyle = R"css(
:root{color-scheme:dark;--red:#eb2619;--gold:#f2c14e;--ink:#ecebf4;--dim:#a9a6bf;--row:rgba(255,255,255,.07);
--panel:rgba(6,5,16,.62);
font-family:"Noto Sans","Noto Sans CJK SC","Noto Sans CJK JP","Noto Sans Arabic","Noto Sans Hebrew",
"Noto Naskh Arabic","DejaVu Sans",system-ui,-apple-system,"Segoe UI",Roboto,sans-serif,
"Noto Color Emoji","Apple Color Emoji","Segoe UI Emoji";}
*{box-sizing:border-box}
html{background:#07060f}
body{margin:0;min-height:100vh;color:var(--ink);font-size:15px;line-height:1.35}
body::before{content:"";position:fixed;inset:0;z-index:-1;
background:linear-gradient(rgba(7,6,15,.3),rgba(7,6,15,.8) 70%,#07060f),url(/web/sky.jpg) center top/cover no-repeat}
a{color:inherit}
.wrap{max-width:760px;margin:0 auto;padding:12px 10px 32px}
.top{text-align:center;padding:18px 0 6px}
.title{display:inline-block;text-decoration:none;color:var(--red);font-family:"DejaVu Sans","Noto Sans",sans-serif;
font-weight:700;font-size:clamp(44px,13vw,76px);line-height:1;
text-shadow:0 0 2px #000,3px 4px 0 #1a0503,0 0 22px rgba(235,38,25,.3)}
.sub{margin:4px 0 0;color:var(--dim);letter-spacing:.2em;text-transform:uppercase;font-size:12px}
.tabs{display:grid;grid-template-columns:repeat(5,1fr) 1.8fr;gap:4px;margin:14px 0 10px}
.tabs a,.search button,.pages a{background:linear-gradient(#8c3a28,#6e2416 48%,#561a10 52%,#3f120a);
border:1px solid #a35a48;color:#f3ece4;font-weight:700;text-decoration:none}
.tabs a{display:block;text-align:center;padding:8px 2px;border-radius:10px;white-space:nowrap}
.tabs a[aria-current=page],.pages [aria-current=page]{background:linear-gradient(#f07a52,#d6502c 48%,#c2401f 52%,#a8321a);
border:1px solid #f6b394;color:#fff}
main{background:rgba(6,5,12,.55);border:2px solid #8a1a12;border-radius:14px;padding:10px}
.search{display:flex;gap:6px;margin:0 0 12px}
.search input{flex:1;min-width:0;font:inherit;padding:8px 10px;border-radius:6px;border:1px solid rgba(255,255,255,.2);
background:rgba(0,0,0,.5);color:var(--ink)}
.search button{font:inherit;font-weight:700;padding:8px 16px;border-radius:10px}
.note{background:var(--panel);border-radius:6px;padding:10px 12px;margin:0 0 12px;overflow-wrap:anywhere}
.podium{display:grid;grid-template-columns:1fr 1fr 1fr;align-items:end;gap:6px;margin:0 0 12px}
.place{background:var(--panel);border-radius:8px 8px 0 0;text-align:center;padding:8px 4px;min-width:0}
.place.p1{order:2;padding-bottom:26px;border-top:3px solid var(--gold)}
.place.p2{order:1;padding-bottom:14px;border-top:3px solid #c9cfd8}
.place.p3{order:3;border-top:3px solid #d08a4a}
.place .medal{width:36px;height:36px;display:block;margin:0 auto}
.place .av{width:64px;height:64px;display:block;margin:4px auto}
.place .name{display:block;font-weight:700;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.place .pts{color:var(--gold);font-weight:700}
table.board{width:100%;border-collapse:separate;border-spacing:0 3px;table-layout:fixed}
.board th{font-size:12px;color:var(--dim);font-weight:400;text-align:left;padding:0 4px}
.board td{background:var(--row);padding:4px;vertical-align:middle;overflow:hidden;white-space:nowrap}
.board td:first-child{border-radius:6px 0 0 6px}.board td:last-child{border-radius:0 6px 6px 0}
.board .c-rank{width:3.2em;text-align:right;font-weight:700;color:var(--dim)}
.board .c-flag{width:34px}.board .c-av{width:42px}.board .c-pts{width:6.5em;text-align:right}.board .c-medal{width:34px}
.board td.name{text-overflow:ellipsis}
.board td.name a{text-decoration:none;font-weight:700}
.board td.pts{text-align:right;font-variant-numeric:tabular-nums;color:var(--gold)}
.board td.rank{text-align:right;color:var(--gold);font-weight:700;font-variant-numeric:tabular-nums}
.board tr.me td{background:rgba(242,193,78,.24)}
.board tr.me{scroll-margin-top:35vh}
.board tr.me td:first-child{box-shadow:inset 3px 0 0 var(--gold)}
.av,.fl,.medal{display:inline-block;vertical-align:middle;background-repeat:no-repeat}
.av{width:32px;height:32px;border-radius:50%;background-image:url(/web/avatars.jpg)}
.fl{width:27px;height:18px;background-image:url(/web/flags.jpg)}
.medal{width:24px;height:24px;background-image:url(/web/medals.png)}
.pages{display:flex;flex-wrap:wrap;justify-content:center;gap:4px;margin:12px 0}
.pages a,.pages span{min-width:2.4em;text-align:center;padding:6px 8px;border-radius:10px}
.pages span{background:var(--panel)}
.player{display:flex;align-items:center;gap:12px;background:var(--panel);border-radius:8px;padding:12px;margin:0 0 12px}
.player .av{width:72px;height:72px;flex:none}
.player h1{margin:0;font-size:24px;overflow-wrap:anywhere;min-width:0}
.player .fl{width:36px;height:24px}
.foot{color:var(--dim);text-align:center;font-size:12px;margin-top:18px}
@media (max-width:480px){.wide{display:none}.wrap{padding:8px 6px 24px}main{padding:6px 4px}
.board{font-size:14px}.board td{padding:4px 2px}.board .c-rank{width:2.6em}.board .c-flag{width:26px}
.board .c-av{width:36px}.board .c-pts{width:4.4em}.board .c-medal{width:28px}
.fl{width:22px;height:15px}.av{width:30px;height:30px}.medal{width:22px;height:22px}}
)css";

}  // namespace

// RGBA pixels encoded; a JPEG has them laid on the backdrop first.
std::string encode(std::vector<unsigned char>& rgba, int w, int h, SheetFormat format) {
    std::string out;
    if (format == SheetFormat::png) {
        if (!stbi_write_png_to_func(&append_bytes, &out, w, h, 4, rgba.data(), w * 4)) return {};
        return out;
    }
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const float a = rgba[i * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + size_t(c)] = static_cast<unsigned char>(rgba[i * 4 + size_t(c)] * a + kSheetBackdrop[c] * (1 - a) + 0.5f);
    }
    if (!stbi_write_jpg_to_func(&append_bytes, &out, w, h, 3, rgb.data(), kJpegQuality)) return {};
    return out;
}

std::string build_sheet(const std::vector<std::string>& files, const SheetGrid& g, SheetFormat format, int& missing) {
    const int w = g.cell_w * g.columns, h = g.cell_h * g.rows();
    std::vector<unsigned char> sheet(size_t(w) * size_t(h) * 4, 0);
    for (size_t i = 0; i < files.size() && int(i) < g.count; ++i) {
        int pw = 0, ph = 0, n = 0;
        unsigned char* px = stbi_load(files[i].c_str(), &pw, &ph, &n, 4);
        if (!px) {
            ++missing;
            continue;
        }
        draw_scaled(sheet, w, px, pw, ph, int(i) % g.columns * g.cell_w, int(i) / g.columns * g.cell_h, g);
        stbi_image_free(px);
    }
    missing += std::max(0, g.count - int(files.size()));
    return encode(sheet, w, h, format);
}

std::string stylesheet() {
    return std::string(kStyle) + sprite_rules("av", "a", kAvatarGrid) + sprite_rules("fl", "f", kFlagGrid) +
           sprite_rules("medal", "m", kMedalGrid);
}

ArtPack::ArtPack(const std::string& art_dir) {
    auto numbered = [&](const char* pattern, int count) {
        std::vector<std::string> v;
        char buf[64];
        for (int i = 0; i < count; ++i) {
            std::snprintf(buf, sizeof buf, pattern, i);
            v.push_back(art_dir + "/" + buf);
        }
        return v;
    };
    std::vector<std::string> medals;
    for (const char* m : {"none", "bronze", "silver", "gold"}) medals.push_back(art_dir + "/ui/medal_" + m + ".png");
    struct Sheet { const char* name; std::vector<std::string> files; SheetGrid grid; SheetFormat format; };
    for (const Sheet& s :
         {Sheet{"avatars.jpg", numbered("avatars/avatar_%02d.png", kAvatarGrid.count), kAvatarGrid, SheetFormat::jpeg},
          Sheet{"flags.jpg", numbered("flags/flag_%03d.png", kFlagGrid.count), kFlagGrid, SheetFormat::jpeg},
          Sheet{"medals.png", medals, kMedalGrid, SheetFormat::png}}) {
        std::string bytes = build_sheet(s.files, s.grid, s.format, missing_);
        if (!bytes.empty())
            files_.emplace(s.name, make_file(std::move(bytes), s.format == SheetFormat::png ? "image/png" : "image/jpeg", false));
    }
    // The menu's own backdrop, the same picture at the same size.
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load((art_dir + "/ui/menu_backdrop.png").c_str(), &w, &h, &n, 4);
    if (!px) {
        ++missing_;
    } else {
        std::vector<unsigned char> rgba(px, px + size_t(w) * size_t(h) * 4);
        stbi_image_free(px);
        std::string sky = encode(rgba, w, h, SheetFormat::jpeg);
        if (!sky.empty()) files_.emplace("sky.jpg", make_file(std::move(sky), "image/jpeg", false));
    }
    files_.emplace("style.css", make_file(stylesheet(), "text/css; charset=utf-8", true));
}

const StaticFile* ArtPack::file(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

}  // namespace aranea::ranking_server::web
