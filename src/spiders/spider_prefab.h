// Builds a ready single-player spider for the "Local" scene: model, clips, collider, body,
// agent, six loose legs, blood pool and the AiSpider2 behaviour.
#pragma once
#include <string>

namespace aranea::core { class Object; class World; }

namespace aranea::spiders {

class AiSpider2;

struct Spider2Setup {
    int index = 1;                     // 1..6: the object is named "Spider<index>"
    core::Object* player = nullptr;    // the soldier object "Player"
    core::Object* director = nullptr;  // "nueva_arana"
    std::string table_text;            // the level table (spawn points)
    int colour = 0;                    // first colour 0..4 (the spider redraws it at creation)
};

// The spider root "Spider<index>" parked at the origin, inactive until the director's
// inicia_arana; its legs "Pata1".."Pata6" and pool are separate roots after creation.
// Register the result in the director's aranas list.
core::Object* build_spider2(core::World& world, const Spider2Setup& setup);

}  // namespace aranea::spiders
