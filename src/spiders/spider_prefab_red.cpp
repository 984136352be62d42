#include "spiders/spider_prefab_red.h"

#include "match/nueva_arana.h"
#include "platform/core/object.h"
#include "platform/nav/nav_agent.h"
#include "spiders/ai_spider1.h"
#include "spiders/spider_parts.h"

namespace aranea::spiders {

namespace {
constexpr float kAgentRadius = 0.7f;
constexpr float kStop = 1.2f;
}  // namespace

core::Object* build_spider1(core::World& world, const Spider1Setup& setup) {
    const int index = (setup.index >= 1 && setup.index <= 6) ? setup.index : 1;
    const int colour = (index - 1) % 5;
    models::SpiderModel m = build_spider_body(world, index, colour, {kAgentRadius, kStop});
    core::Object* root = m.root;
    // As offline: a side of the soldier each, no push off the others (it held rings out of reach).
    if (auto* agent = root->get<nav::NavAgent>()) agent->separation = 0;

    auto* s = root->add<AiSpider1>();
    s->NuevaArana = setup.director;
    s->mNuevaArana = setup.director ? setup.director->get<match::Nueva_Arana>() : nullptr;
    s->sesion = setup.sesion;
    s->vista = setup.vista;
    s->indice = index;
    attach_spider_parts(world, m, colour, *s);
    root->set_active(true);
    return root;
}

}  // namespace aranea::spiders
