#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "game/core/Singletons.h"

#include <string>
#include <vector>

namespace game {

/// One row of the scene table.
struct SceneData {
    int Index = 0;         ///< a label for the designer; lookups use the row's position
    std::string SceneName; ///< the scene to load

    static void Bind(engine::FieldsBuilder<SceneData>& b) {
        b.Field("Index", &SceneData::Index).Field("SceneName", &SceneData::SceneName);
    }
};

/// The scene table: row i is the scene of level index i (the value stored under "Activity").
/// The first one survives every scene change; a later copy removes its object at the end of the
/// frame.
class SceneDataHandler : public engine::Behaviour {
public:
    static SceneDataHandler* Instance() { return s_instance.Get(); }

    std::vector<SceneData> scenesData;

    /// The scene of level `index`, or empty (with one error line) when the table has no such row.
    std::string SceneOf(int index) const;

    static void Bind(engine::TypeBuilder<SceneDataHandler>& t) {
        t.Field("scenesData", &SceneDataHandler::scenesData);
    }

protected:
    void OnCreated() override {
        s_instance.Claim(this, SurvivingInstance<SceneDataHandler>::Removal::EndOfFrame);
    }

private:
    static inline SurvivingInstance<SceneDataHandler> s_instance;
};

} // namespace game
