// Developer aid: pictures of every screen state at a size, in a real window (run under Xvfb):
// screen_snapshots OUTPUT_DIR WxH [STATE...]
#include <cstdio>
#include <filesystem>

#include "frontend/screens/screen_states.h"

using namespace aranea::test_screens;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR WxH [STATE...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    int w = 0, h = 0;
    if (std::sscanf(argv[2], "%dx%d", &w, &h) != 2) return 2;
    int failed = 0;
    for (const ScreenState& st : screen_states()) {
        bool wanted = argc == 3;
        for (int i = 3; i < argc; ++i) wanted = wanted || st.name == argv[i];
        if (!wanted) continue;
        ScreenWorld s(st.scene, w, h, true, st.left_handed, st.consent_answered);
        if (!s.ok()) {
            std::fprintf(stderr, "%s: %s\n", st.name.c_str(), s.why().c_str());
            ++failed;
            continue;
        }
        st.enter(s);
        s.run(0.1f);
        const std::string file = (out / (st.name + "_" + argv[2] + ".png")).string();
        if (!s.screenshot(file)) ++failed;
    }
    return failed ? 1 : 0;
}
