// Collision layers: every object sits on one of 32 layers; queries take a mask of layers.
#pragma once
#include <cstdint>

namespace aranea::physics {

using LayerMask = uint32_t;

inline constexpr int layer_count = 32;
inline constexpr LayerMask all_layers = 0xffffffffu;

// The mask holding only `layer` (0..31); 0 for a layer out of range.
constexpr LayerMask layer_bit(int layer) {
    return (layer >= 0 && layer < layer_count) ? (LayerMask(1) << layer) : LayerMask(0);
}
// Every layer but `layer`: all_layers_except(11) is the shot's mask.
constexpr LayerMask all_layers_except(int layer) { return all_layers & ~layer_bit(layer); }
// Whether `mask` holds `layer`.
constexpr bool mask_has(LayerMask mask, int layer) { return (mask & layer_bit(layer)) != 0; }

}  // namespace aranea::physics
