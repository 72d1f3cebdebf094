#pragma once

#include "engine/nav/NavMesh.h"
#include "engine/reflect/TypeBuilder.h"

#include <memory>
#include <string>

namespace game {

/// Loads the island's navigation mesh, baked by the build, and makes it the current one while
/// the environment scene is loaded. A missing or damaged file is one error line; agents then
/// find no mesh and stand still.
class IslandNavMesh : public engine::Behaviour {
public:
    std::string file = "island.nav"; ///< under the runtime's baked-content folder

    static void Bind(engine::TypeBuilder<IslandNavMesh>& t) { t.Field("file", &IslandNavMesh::file); }

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    std::unique_ptr<engine::nav::NavMesh> m_mesh;
};

} // namespace game
