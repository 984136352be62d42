// What a spider asks of the soldier it hunts: the warning sound and the two attack sounds.
// Both soldier twins implement it, so the spiders never need the soldier classes.
#pragma once

namespace aranea::core { class Object; }

namespace aranea::spiders {

class Prey {
public:
    virtual ~Prey() = default;
    // Plays the warning sound unless it is already playing.
    virtual void arana_aviso() = 0;
    // Plays one of the thirteen attack sounds on the first attack source unless it is playing.
    virtual void arana_ataca1() = 0;
    // The same on the second attack source.
    virtual void arana_ataca2() = 0;
};

// The Prey on the object or its children; nullptr when none.
Prey* prey_of(core::Object* o);

}  // namespace aranea::spiders
