/*
 * Writes pictures and sounds below one root directory and remembers each success for a JSON
 * manifest. image() and sound() make the parent directory, write the file and then append a
 * record; a failure is printed and counted instead, so the manifest names only files that were
 * written. Sounds become Ogg Vorbis or 16-bit WAV by their file suffix. write_manifest() must come
 * after the files it should list. thumb_distance() stands apart and measures how alike two
 * pictures look.
 */
#include "output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <vorbis/vorbisenc.h>

namespace artgen {

namespace {
void put16(std::string& s, uint16_t v) { s += char(v & 0xff); s += char(v >> 8); }
// Least significant byte first, as WAV requires: 0x01020304 is stored as 04 03 02 01.
void put32(std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff); }

// Ogg Vorbis at a fixed quality and stream serial: the same samples give the same bytes.
bool encode_vorbis(const std::vector<float>& mono, int rate, std::string& out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.4f) != 0) {
        // Only vi exists at this point, so it alone is cleared; the normal exit clears everything
        // in reverse order of setup.
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x41524e41);
    ogg_page og;
    ogg_packet op, comm, code;
    auto put_page = [&] { out.append(reinterpret_cast<const char*>(og.header), size_t(og.header_len));
                          out.append(reinterpret_cast<const char*>(og.body), size_t(og.body_len)); };
    // The three header packets must precede any audio. Flushing them afterwards closes their page,
    // so audio starts on a fresh one.
    vorbis_analysis_headerout(&vd, &vc, &op, &comm, &code);
    ogg_stream_packetin(&os, &op);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og) != 0) put_page();
    constexpr size_t kBlock = 4096;
    bool eos = false;
    for (size_t at = 0; !eos;) {
        // at never passes mono.size(), so the subtraction cannot wrap. 10000 samples go in as
        // 4096, 4096, 1808 and finally 0.
        const size_t n = std::min(kBlock, mono.size() - at);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) buf[0][i] = std::fmax(-1.0f, std::fmin(1.0f, mono[at + i]));
        }
        // A count of 0 tells the encoder that the input has ended, so that last round must run
        // even though it carries no samples.
        vorbis_analysis_wrote(&vd, int(n));
        at += n;
        // Data moves from blocks to packets to pages, and each stage may hold output back, hence
        // the nested draining loops.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    put_page();
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            // Everything written; the last packet may still sit in the stream.
            while (ogg_stream_flush(&os, &og) != 0) put_page();
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

std::string wav_bytes(const std::vector<float>& mono, int rate) {
    std::string s = "RIFF";
    const uint32_t data = uint32_t(mono.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8, plus the samples.
    put32(s, 36 + data);
    s += "WAVEfmt ";
    put32(s, 16);
    // Format 1 is PCM, followed by one channel, the sample rate, bytes per second, bytes per frame
    // and bits per sample.
    put16(s, 1);
    put16(s, 1);
    put32(s, uint32_t(rate));
    put32(s, uint32_t(rate) * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, data);
    for (float v : mono) {
        float c = std::fmax(-1.0f, std::fmin(1.0f, v));
        // Scaling by 32767 keeps both ends symmetric: -1 becomes -32767. The int16_t step
        // preserves the sign bits.
        put16(s, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
    return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool ensure_parent(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Checks ec rather than the return value, which is false when the directory already exists.
    return !ec;
}
}  // namespace

bool Output::image(const std::string& group, int index, const std::string& relative, const Image& img) {
    const std::string path = root_ + "/" + relative;
    if (!ensure_parent(path) || !img.save_png(path)) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
        ++failures_;
        return false;
    }
    images_.push_back({group, relative, index, img.width(), img.height()});
    return true;
}

bool Output::sound(const std::string& group, int index, const std::string& relative,
                   const std::vector<float>& mono, int rate, bool loop) {
    const std::string path = root_ + "/" + relative;
    std::string s;
    if (ends_with(relative, ".ogg")) {
        if (!encode_vorbis(mono, rate, s)) {
            std::fprintf(stderr, "artgen: cannot encode %s\n", path.c_str());
            ++failures_;
            return false;
        }
    } else {
        s = wav_bytes(mono, rate);
    }
    std::ofstream f;
    // If the parent cannot be made, f stays closed and the write below fails, so both problems
    // reach the same error branch.
    if (ensure_parent(path)) f.open(path, std::ios::binary);
    if (!f || !f.write(s.data(), std::streamsize(s.size()))) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
        ++failures_;
        return false;
    }
    sounds_.push_back({group, relative, index, rate, long(mono.size()), loop});
    return true;
}

bool Output::write_manifest() const {
    nlohmann::ordered_json j;
    j["generator"] = "artgen";
    j["version"] = 1;
    // ordered_json keeps its keys in a vector, so adding a key to j can invalidate this reference.
    // Finish with groups before j["images"] is created, and with imgs before j["sounds"].
    auto& groups = j["groups"];
    for (auto& e : images_) groups[e.group].push_back(e.path);
    for (auto& e : sounds_) groups[e.group].push_back(e.path);
    // An explicit array makes an empty list print as [] instead of null.
    auto& imgs = j["images"] = nlohmann::ordered_json::array();
    for (auto& e : images_)
        imgs.push_back({{"path", e.path}, {"group", e.group}, {"index", e.index}, {"width", e.width},
                        {"height", e.height}});
    auto& snds = j["sounds"] = nlohmann::ordered_json::array();
    for (auto& e : sounds_)
        snds.push_back({{"path", e.path}, {"group", e.group}, {"index", e.index}, {"rate", e.rate},
                        {"frames", e.frames}, {"seconds", double(e.frames) / e.rate}, {"loop", e.loop}});
    std::ofstream f(root_ + "/manifest.json", std::ios::binary);
    f << j.dump(1) << "\n";
    return bool(f);
}

float thumb_distance(const Image& a, const Image& b) {
    // Shrinking both to 16 x 16 lets pictures of different sizes be compared and evens out fine
    // detail.
    Image ta = a.downsample(16, 16), tb = b.downsample(16, 16);
    float sum = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            vec4 p = ta.at(x, y), q = tb.at(x, y);
            // Compare as seen on a mid-grey page, so transparency counts too.
            vec3 pc = vec3(p) * p.a + vec3(0.5f) * (1 - p.a), qc = vec3(q) * q.a + vec3(0.5f) * (1 - q.a);
            vec3 d = glm::abs(pc - qc);
            sum += d.x + d.y + d.z;
        }
    // Mean difference per channel: 0 for equal thumbnails, 1 for opaque black against opaque
    // white, 0.5 for fully transparent against opaque white.
    return sum / (16 * 16 * 3);
}

}  // namespace artgen
