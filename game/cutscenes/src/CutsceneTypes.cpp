/*
 * Makes the cutscene components, the guide path and two timeline track kinds known to the engine,
 * each under a fixed name. One call does it all, starting with the engine's own timeline types.
 */
#include "game/cutscenes/CutsceneTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "engine/timeline/TimelineSystem.h"
#include "game/cutscenes/PathManager.h"
#include "game/cutscenes/StandardMaterialEmission.h"
#include "game/cutscenes/TimelineController.h"
#include "game/cutscenes/TimelineEvents.h"
#include "game/cutscenes/TimelineHandler.h"
#include "game/cutscenes/TimelineManager.h"
#include "game/cutscenes/TransformTween.h"

namespace game {

void RegisterCutsceneTypes() {
    engine::timeline::RegisterTimelineTypes();
    // TransformTweenBehaviour holds a TweenType, so its values need names; a value added to the
    // enum needs an entry here too.
    engine::EnumNames<TweenType>::Set("TweenType", {{"Linear", TweenType::Linear},
                                                    {"Deceleration", TweenType::Deceleration},
                                                    {"Harmonic", TweenType::Harmonic},
                                                    {"Custom", TweenType::Custom}});
    engine::RegisterType<AS::TimelineManager, engine::Behaviour>("TimelineManager");
    engine::RegisterType<AS::TimelineController, engine::Behaviour>("TimelineController");
    engine::RegisterType<AS::TimelineEvents, engine::Behaviour>("TimelineEvents");
    engine::RegisterType<AS::TimelineHandler, engine::Behaviour>("TimelineHandler");
    engine::RegisterType<PathManager, engine::Behaviour>("PathManager");
    // PathTarget and PathFollow bind no fields: they are plain markers, and FindPath searches the
    // scene for PathTarget by type.
    engine::RegisterType<PathTarget, engine::Behaviour>("PathTarget");
    engine::RegisterType<PathFollow, engine::Behaviour>("PathFollow");
    engine::RegisterType<GuideKeeper, engine::Behaviour>("GuideKeeper");
    engine::RegisterType<Curve, engine::Behaviour>("Curve");
    // Ownership of both kinds passes to the timeline system; their names come from their own
    // Name().
    engine::timeline::RegisterTrackKind(std::make_unique<TransformTweenTrack>());
    engine::timeline::RegisterTrackKind(std::make_unique<StandardMaterialEmissionTrack>());
}

} // namespace game
