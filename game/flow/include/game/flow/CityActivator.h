#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"

#include <vector>

namespace game {

/// Switches on its list of environment objects, in order, when it is created.
class CityActivator : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> _Env;

    static void Bind(engine::TypeBuilder<CityActivator>& t) { t.Field("_Env", &CityActivator::_Env); }

protected:
    void OnCreated() override {
        for (auto& go : _Env)
            if (go)
                go->SetActive(true);
    }
};

} // namespace game
