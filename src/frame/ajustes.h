// The player's comfort settings: volumes, look, hand, graphics quality and the arachnophobia
// look, kept in the stored preferences and applied to the running systems.
#pragma once
#include <glm/glm.hpp>

namespace aranea::core { class World; }

namespace aranea::frame {

struct Ajustes {
    // Stored preference keys (absent: the defaults below).
    static constexpr const char* key_music = "VolumenMusica";        // float 0..1
    static constexpr const char* key_effects = "VolumenEfectos";     // float 0..1
    static constexpr const char* key_sensitivity = "Sensibilidad";   // float 0.25..3
    static constexpr const char* key_invert = "InvertirMirada";      // int 0/1
    static constexpr const char* key_left_handed = "Zurdo";          // int 0/1
    static constexpr const char* key_quality = "Calidad";            // int 0 low, 1 medium, 2 high
    static constexpr const char* key_arachnophobia = "Aracnofobia";  // int 0/1
    static constexpr float min_sensitivity = 0.25f, max_sensitivity = 3.0f;

    float music = 1, effects = 1, sensitivity = 1;
    bool invert_look = false, left_handed = false, arachnophobia = false;
    int quality = 2;

    // The stored settings; bad or out-of-range values read as the nearest valid ones.
    static Ajustes load();
    // Writes every key (the store writes through at once).
    void save() const;
    // Volumes, graphics quality, the touch layout and the spiders' look, now.
    void apply(core::World& world) const;
    // The settings in force (the stored ones: the store keeps them in memory).
    static Ajustes current() { return load(); }
    // Look input after sensitivity and inversion (the soldier reads it every step).
    glm::vec2 look(glm::vec2 raw) const {
        return {raw.x * sensitivity, (invert_look ? -raw.y : raw.y) * sensitivity};
    }
};

}  // namespace aranea::frame
