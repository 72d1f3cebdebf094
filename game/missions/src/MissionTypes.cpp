#include "game/missions/MissionTypes.h"

#include "game/missions/ActivityManager.h"
#include "game/missions/WaterVolume.h"

namespace game {

void RegisterMissionTypes() {
    engine::RegisterType<Activity, engine::Behaviour>("Activity");
    engine::RegisterType<TaskCount, engine::Behaviour>("TaskCount");
    engine::RegisterType<ActivityManager, engine::Behaviour>("ActivityManager");
    engine::RegisterType<WaterVolume, engine::Behaviour>("WaterVolume");
}

} // namespace game
