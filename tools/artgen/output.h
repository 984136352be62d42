// Where generated files go and the manifest that lists them.
#pragma once
#include <string>
#include <vector>

#include "image.h"

namespace artgen {

struct ImageEntry {
    std::string group, path;
    int index = 0, width = 0, height = 0;
};

struct SoundEntry {
    std::string group, path;
    int index = 0, rate = 0;
    long frames = 0;
    bool loop = false;
};

class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}
    // Saves the picture as <root>/<relative> and lists it; false on a write failure.
    bool image(const std::string& group, int index, const std::string& relative, const Image& img);
    // Saves mono samples (-1..1) as Ogg Vorbis when relative ends in ".ogg", else as 16-bit
    // WAV, and lists them.
    bool sound(const std::string& group, int index, const std::string& relative, const std::vector<float>& mono,
               int rate, bool loop);
    // Writes <root>/manifest.json.
    bool write_manifest() const;
    int failures() const { return failures_; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::vector<ImageEntry> images_;
    std::vector<SoundEntry> sounds_;
    int failures_ = 0;
};

void make_avatars(Output& out);
void make_flags(Output& out);
void make_icons(Output& out);      // game icons, medals, buttons, markers, overlays, loading, UI skins
void make_scenes(Output& out);     // zone pictures and the menu backdrop
void make_textures(Output& out);
void make_effects(Output& out);    // sound effects
void make_music(Output& out);

// Mean absolute channel difference of two pictures' 16 x 16 thumbnails (0..1).
float thumb_distance(const Image& a, const Image& b);

}  // namespace artgen
