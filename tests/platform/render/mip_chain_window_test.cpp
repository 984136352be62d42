// The levels the renderer makes for a picture are the ones this GL driver would make, so
// drawing a minified picture shows the same pixels as before the driver stopped making them.
#include <GL/glew.h>

#include <random>

#include "platform/render/gl_fixture.h"
#include "platform/render/mip_chain.h"

using namespace aranea;

namespace {

class MipChainWindow : public test::GlTest {};

TEST_F(MipChainWindow, EveryLevelOfAnEvenPictureMatchesTheDriversAndOddOnesComeWithinTwoSteps) {
    struct Case { int w, h; int tolerance; };
    // Even sizes down to 1x1 take only the exact path; odd ones meet the blended path, whose
    // rounding differs from the driver's by a step, two after a few levels.
    const Case cases[] = {{64, 64, 0}, {256, 32, 0}, {8, 128, 0}, {48, 20, 2}, {37, 21, 2}, {1, 9, 2}};
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> px(size_t(c.w) * size_t(c.h) * 4);
        for (auto& b : px) b = uint8_t(rng());
        window->make_current();
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.w, c.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        std::vector<uint8_t> ours = px, next, theirs;
        int w = c.w, h = c.h;
        for (int level = 1; w > 1 || h > 1; ++level) {
            render::next_mip_level(ours.data(), w, h, next);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            ASSERT_EQ(next.size(), size_t(w) * size_t(h) * 4);
            theirs.assign(next.size(), 0);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
            int worst = 0;
            for (size_t i = 0; i < next.size(); ++i) worst = std::max(worst, std::abs(int(next[i]) - int(theirs[i])));
            EXPECT_LE(worst, c.tolerance) << "level " << level;
            ours.swap(next);
        }
        glDeleteTextures(1, &tex);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

}  // namespace
