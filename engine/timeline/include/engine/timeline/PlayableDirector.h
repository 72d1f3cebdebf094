#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/timeline/TimelineAsset.h"
#include "engine/timeline/TrackKind.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::timeline {

/// What a director does when its time reaches the end.
enum class DirectorWrapMode {
    Hold, ///< stays at the end, still playing, evaluating the last moment
    Loop, ///< wraps to the start and plays on
    None  ///< evaluates the end once and stops
};

enum class PlayState { Paused, Playing };

/// One output of a director: a track's stream name and what it is bound to.
struct OutputBinding {
    std::string streamName;
    std::string kind;
    Object* object = nullptr; ///< the bound object now (the code-set one, else the track's path)
};

/// Plays a timeline asset. Evaluated by the timeline step of the frame (after the after-animation
/// calls, before the camera rig), with scaled frame time; evaluation depends only on the time
/// reached, so a headless run gives the same poses at any fixed frame time.
///
/// Scene fields: "playableAsset" (the timeline's name), "playOnAwake", "extrapolationMode"
/// (Hold, Loop, None), "initialTime". Operations: Play, Pause, Resume, Stop, SetTime(float).
class PlayableDirector : public Behaviour {
public:
    PlayableDirector();
    ~PlayableDirector() override;

    std::string playableAsset; ///< timeline name: content/timelines/NAME.timeline.json
    bool playOnAwake = false;
    DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
    double initialTime = 0.0; ///< where Play starts from a stop, seconds

    /// Starts (from `initialTime` when stopped) or resumes playing; builds the graph when there
    /// is none. The first evaluation happens in the next timeline step.
    void Play();
    /// Holds the time; the graph stays and keeps showing the current moment.
    void Pause();
    void Resume() { Play(); }
    /// Tears the graph down (each track's stop step: activations revert or take their end
    /// state, cameras go back to the brain) and sets the time to 0.
    void Stop();
    /// Moves the time; the next evaluation shows the state at that time, with every signal
    /// between the two moments sent (what must have happened has happened).
    void SetTime(double seconds);
    double Time() const { return m_time; }
    /// The asset's duration, 0 without an asset.
    double Duration() const;
    PlayState State() const { return m_playing ? PlayState::Playing : PlayState::Paused; }
    bool IsPlaying() const { return m_playing; }
    /// True while a graph exists (from Play until Stop).
    bool HasGraph() const { return m_graph != nullptr; }

    /// The asset, loaded on first use (null when it cannot be read; the problem is logged).
    const TimelineAsset* Asset() const;
    /// The outputs in track order.
    std::vector<OutputBinding> Outputs() const;
    /// Binds every track whose stream name is `streamName` to `object` (null clears the code
    /// binding and goes back to the track's path). Takes effect at once when playing.
    void SetGenericBinding(const std::string& streamName, Object* object);
    Object* GetGenericBinding(const std::string& streamName) const;

    /// Evaluates the current time now (the timeline step calls this; tools and tests may too).
    void Evaluate();
    /// Advances a playing director by `deltaTime` seconds and evaluates (the timeline step).
    void Advance(double deltaTime);

    /// Directors enabled in this process, in the order they were enabled.
    static const std::vector<PlayableDirector*>& Enabled();

    static void Bind(TypeBuilder<PlayableDirector>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    struct Graph;
    struct CodeBinding {
        std::string stream;
        Ref<Object> object;
    };

    void BuildGraph();
    void DestroyGraph();
    Object* ResolveBinding(const TrackAsset& track) const;
    void SetTimeOp(float seconds) { SetTime(seconds); }

    mutable std::shared_ptr<const TimelineAsset> m_asset;
    mutable bool m_assetTried = false;
    std::unique_ptr<Graph> m_graph;
    std::vector<CodeBinding> m_codeBindings;
    double m_time = 0.0;
    double m_evaluatedTime = 0.0;
    bool m_evaluated = false;
    bool m_jumped = false;
    bool m_wrapped = false;
    bool m_playing = false;
    bool m_evaluating = false;
    bool m_stopAfterEvaluation = false;
    int32_t m_enabledIndex = -1;
};

} // namespace engine::timeline
