#include "spiders/spider_prefab.h"

#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "spiders/ai_spider2.h"
#include "spiders/spider_parts.h"

namespace aranea::spiders {

namespace {
constexpr float kAgentRadius = 0.45f;  // m, crowding only: spiders may brush legs, never jam
constexpr float kSide = 1.0f;          // m out on its side of the soldier: well within bite range of his centre
}  // namespace

core::Object* build_spider2(core::World& world, const Spider2Setup& setup) {
    const int index = (setup.index >= 1 && setup.index <= 6) ? setup.index : 1;
    models::SpiderModel m = build_spider_body(world, index, setup.colour, {kAgentRadius, 0});
    core::Object* root = m.root;
    // Each spider walks to its own side of the soldier; a push off the others on top of that
    // holds the whole ring out of bite range and keeps a late one shut outside it.
    if (auto* agent = root->get<nav::NavAgent>()) agent->separation = 0;

    auto* s = root->add<AiSpider2>();
    s->player = setup.player;
    s->NuevaArana = setup.director;
    s->csvFile = setup.table_text;
    s->side_radius = kSide;
    attach_spider_parts(world, m, setup.colour, *s);

    root->set_active(true);
    return root;
}

}  // namespace aranea::spiders
