// Generates the game's pictures and sounds into one directory, with a manifest listing them.
// Deterministic: the same tool writes the same bytes on every run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "output.h"

namespace artgen {
int write_contact_sheets(const std::string& root);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [--only GROUP] | --contact-sheets OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--contact-sheets") == 0 && argc > 2) return artgen::write_contact_sheets(argv[2]);
    std::string only;
    // The last --only that has a value after it wins; one at the very end of the line is ignored.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    // An error here is not reported at once; it surfaces when writing into the directory fails.
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    artgen::Output out(argv[1]);
    // These names are what --only is compared with, and the steps run in this order.
    const std::vector<std::pair<const char*, std::function<void(artgen::Output&)>>> steps = {
        {"avatars", artgen::make_avatars}, {"flags", artgen::make_flags},
        {"icons", artgen::make_icons},     {"scenes", artgen::make_scenes},
        {"textures", artgen::make_textures}, {"effects", artgen::make_effects},
        {"music", artgen::make_music},
    };
    for (auto& [name, fn] : steps)
        if (only.empty() || only == name) fn(out);
    // Written even after failed files, since it lists just those that succeeded in this run; the
    // exit code still becomes 1.
    if (!out.write_manifest()) {
        std::fprintf(stderr, "artgen: cannot write the manifest in %s\n", argv[1]);
        return 1;
    }
    return out.failures() == 0 ? 0 : 1;
}
