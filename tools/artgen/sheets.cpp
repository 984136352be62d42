// Contact sheets: every picture of a group side by side, for people to look at the art.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "output.h"

namespace artgen {

// Returns 0 on success, and 1 when the manifest can't be opened or parsed or when out counts a
// failure.
int write_contact_sheets(const std::string& root) {
    std::ifstream f(root + "/manifest.json");
    if (!f) {
        std::fprintf(stderr, "artgen: no manifest in %s\n", root.c_str());
        return 1;
    }
    // The false turns parse exceptions off, so malformed JSON comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
    if (j.is_discarded()) return 1;
    std::map<std::string, std::vector<std::string>> groups;
    for (auto& e : j["images"]) groups[e["group"].get<std::string>()].push_back(e["path"].get<std::string>());
    // Small groups share one sheet.
    for (auto it = groups.begin(); it != groups.end();) {
        // misc is exempt because it would otherwise be appended to itself and then erased. Adding
        // misc to the map leaves it valid, and erase returns the next group.
        if (it->second.size() < 5 && it->first != "misc") {
            auto& misc = groups["misc"];
            misc.insert(misc.end(), it->second.begin(), it->second.end());
            it = groups.erase(it);
        } else {
            ++it;
        }
    }
    Output out(root);
    for (auto& [group, paths] : groups) {
        const int cell = 136, cols = paths.size() > 16 ? 16 : int(paths.size());
        // Rounds up: 20 pictures give 16 columns and 2 rows. No group is empty here, so cols is at
        // least 1.
        const int rows = (int(paths.size()) + cols - 1) / cols;
        Image sheet(cols * cell, rows * cell, hex(0x808080));
        for (size_t i = 0; i < paths.size(); ++i) {
            int w = 0, h = 0, n = 0;
            unsigned char* px = stbi_load((root + "/" + paths[i]).c_str(), &w, &h, &n, 4);
            // An unreadable picture keeps its place as a plain grey cell and doesn't count as a
            // failure.
            if (!px) continue;
            Image pic(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const unsigned char* q = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
                    pic.at(x, y) = vec4(q[0], q[1], q[2], q[3]) / 255.0f;
                }
            stbi_image_free(px);
            // Fits the longer side into 128 pixels: 256 x 160 gives k = 0.5 and 128 x 80. Smaller
            // pictures keep their size, and max stops a very thin one from shrinking to zero.
            float k = float(cell - 8) / float(std::max(w, h));
            Image small = k < 1 ? pic.downsample(std::max(1, int(float(w) * k)), std::max(1, int(float(h) * k))) : pic;
            int ox = int(i % size_t(cols)) * cell + 4, oy = int(i / size_t(cols)) * cell + 4;
            for (int y = 0; y < small.height() && y + oy < sheet.height(); ++y)
                for (int x = 0; x < small.width() && x + ox < sheet.width(); ++x) {
                    vec4 s = small.at(x, y);
                    vec4& d = sheet.at(ox + x, oy + y);
                    // Blends over the grey by alpha, so transparent areas show the sheet's
                    // background.
                    d = vec4(vec3(s) * s.a + vec3(d) * (1 - s.a), 1);
                }
        }
        std::string rel = "sheets/" + group + ".png";
        out.image(group, 0, rel, sheet);
        std::printf("%s/%s\n", root.c_str(), rel.c_str());
    }
    return out.failures() == 0 ? 0 : 1;
}

}  // namespace artgen
