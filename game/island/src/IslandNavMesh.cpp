#include "game/island/IslandNavMesh.h"

#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "game/core/GameSettings.h"

namespace game {

void IslandNavMesh::OnCreated() {
    // The bake tool reads the scene to make the mesh; it has none to load yet.
    if (!GameSettings::Bool("nav.load", true))
        return;
    const engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    if (!runtime || runtime->Config().bakedDir.empty()) {
        engine::io::LogError("'" + GetName() + "': this run has no baked-content folder for " + file);
        return;
    }
    m_mesh = engine::nav::NavMesh::Load(runtime->Config().bakedDir / file);
    if (m_mesh)
        engine::nav::NavMesh::SetCurrent(m_mesh.get());
}

void IslandNavMesh::OnDestroyed() {
    if (m_mesh && engine::nav::NavMesh::Current() == m_mesh.get())
        engine::nav::NavMesh::SetCurrent(nullptr);
    m_mesh.reset();
}

} // namespace game
