// The smaller levels of a picture, made on the CPU: a driver without a GPU compiles a
// shader of its own to make them, and that compile was a fifth of a first frame.
#pragma once
#include <cstdint>
#include <vector>

namespace aranea::render {

// The next level of an RGBA8 picture (rows of w pixels, h rows): max(1, w/2) by max(1, h/2),
// each pixel the bilinear blend of the level above at its centre (on even sizes the 2x2 mean,
// rounded as the GL driver rounds it). out is resized to fit.
void next_mip_level(const uint8_t* rgba, int w, int h, std::vector<uint8_t>& out);

}  // namespace aranea::render
