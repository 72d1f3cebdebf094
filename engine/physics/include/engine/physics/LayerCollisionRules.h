#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>
#include <vector>

namespace engine::physics {

/// Scene data for the layer collision matrix: when created it makes each listed pair of layers
/// ignore each other (no contacts, no trigger calls) in the current physics world, for the rest
/// of the run. `ignore` holds the pairs flat, by layer name: A, B, A, B, ...
class LayerCollisionRules : public Behaviour {
public:
    std::vector<std::string> ignore;

    static void Bind(TypeBuilder<LayerCollisionRules>& t);

protected:
    void OnCreated() override;
};

} // namespace engine::physics
