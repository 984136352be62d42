#include "multiplayer/vigilancia.h"

#include <algorithm>

namespace aranea::multiplayer {

int Vigilancia::empezar(const std::vector<int>& vivos) {
    vivos_ = vivos;
    mirado_ = vivos_.empty() ? 0 : vivos_.front();
    return mirado_;
}

int Vigilancia::actualizar(const std::vector<int>& vivos) {
    if (mirado_ != 0 && std::find(vivos.begin(), vivos.end(), mirado_) == vivos.end()) {
        // Gone: the next one after him as the old order had them, if still there.
        int next = 0;
        auto at = std::find(vivos_.begin(), vivos_.end(), mirado_);
        if (at != vivos_.end())
            for (std::size_t step = 1; step < vivos_.size() && next == 0; ++step) {
                const int cand = vivos_[(std::size_t(at - vivos_.begin()) + step) % vivos_.size()];
                if (std::find(vivos.begin(), vivos.end(), cand) != vivos.end()) next = cand;
            }
        mirado_ = next ? next : (vivos.empty() ? 0 : vivos.front());
    }
    vivos_ = vivos;
    return mirado_;
}

int Vigilancia::siguiente() {
    if (vivos_.empty()) return mirado_ = 0;
    auto at = std::find(vivos_.begin(), vivos_.end(), mirado_);
    if (at == vivos_.end()) return mirado_ = vivos_.front();
    ++at;
    mirado_ = at == vivos_.end() ? vivos_.front() : *at;
    return mirado_;
}

void Vigilancia::dejar() {
    vivos_.clear();
    mirado_ = 0;
}

}  // namespace aranea::multiplayer
