#include "spiders/spider_prefab.h"

#include "platform/core/object.h"
#include "spiders/ai_spider2.h"
#include "spiders/spider_parts.h"

namespace aranea::spiders {

namespace {
constexpr float kAgentRadius = 0.45f;  // m, crowding only: spiders may brush legs, never jam
constexpr float kStop = 1.0f;          // m short of the soldier: well within bite range of his centre
}  // namespace

core::Object* build_spider2(core::World& world, const Spider2Setup& setup) {
    const int index = (setup.index >= 1 && setup.index <= 6) ? setup.index : 1;
    models::SpiderModel m = build_spider_body(world, index, setup.colour, {kAgentRadius, kStop});
    core::Object* root = m.root;

    auto* s = root->add<AiSpider2>();
    s->player = setup.player;
    s->NuevaArana = setup.director;
    s->csvFile = setup.table_text;
    attach_spider_parts(world, m, setup.colour, *s);

    root->set_active(true);
    return root;
}

}  // namespace aranea::spiders
