// Whom a player out of the match watches: one of the teammates still playing, in room order.
#pragma once
#include <vector>

namespace aranea::multiplayer {

class Vigilancia {
public:
    // The teammates who can be watched now (actors in room order). Keeps the watched one while
    // he is among them; when he is gone, the one after him in the last order still there, else
    // the first. Returns the watched actor, 0 when nobody is left to watch.
    int actualizar(const std::vector<int>& vivos);
    // The next teammate after the watched one, wrapping; the same one when he is alone.
    int siguiente();
    // Starts with the first of vivos (0 when empty).
    int empezar(const std::vector<int>& vivos);
    void dejar();
    int mirado() const { return mirado_; }
    const std::vector<int>& vivos() const { return vivos_; }

private:
    std::vector<int> vivos_;
    int mirado_ = 0;
};

}  // namespace aranea::multiplayer
