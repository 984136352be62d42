// What the match directors ask of the soldier and of the spiders. The soldier's behaviour
// implements SoldierLink and each spider's behaviour SpiderLink; the directors find them on
// their objects ("Player", "Spider1".."Spider6") and never need the concrete classes.
#pragma once

namespace aranea::core { class Object; }

namespace aranea::match {

class SoldierLink {
public:
    virtual ~SoldierLink() = default;
    virtual void eldisparo() = 0;     // one shot at the next physics step
    virtual void Granada() = 0;       // a grenade throw at the next physics step
    virtual void Telescopi() = 0;     // toggles the telescopic sight
    virtual void pararsoldado() = 0;  // the soldier stops for good (end of match)
    // Degrees the soldier looks above (+) or below (-) level.
    virtual float cabeceo() const { return 0; }
    // Another player's soldier whose player died: it falls (lies at once when `ya`), lies
    // still a few seconds and goes; nothing hunts it meanwhile.
    virtual void caer(bool ya) { (void)ya; }
};

class SpiderLink {
public:
    virtual ~SpiderLink() = default;
    virtual void inicia_arana() = 0;  // starts the spider (zone and level from EstadoJuego1)
    virtual void detenerarana() = 0;  // stops it (end of match)
};

// The link on an object or its children; nullptr when none.
SoldierLink* soldier_of(core::Object* o);
SpiderLink* spider_of(core::Object* o);

}  // namespace aranea::match
