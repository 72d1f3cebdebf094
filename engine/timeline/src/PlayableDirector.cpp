/*
 * Plays a timeline asset on a game object. Play builds a graph that holds a mixer, clip behaviours
 * and a binding per track; Advance moves the time on, following the wrap mode, and calls Evaluate,
 * which works out clip weights and local times and hands them to the mixers. Stop tears the graph
 * down and returns to the initial time. The flags m_evaluated, m_jumped and m_wrapped carry what
 * happened since the last evaluation into the next FrameInfo.
 */
#include "engine/timeline/PlayableDirector.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/timeline/TimelineSystem.h"

#include <algorithm>
#include <cmath>

namespace engine::timeline {

namespace {
// Plain pointers that own nothing: OnDisabled and the destructor take a director out before its
// entry can dangle.
std::vector<PlayableDirector*> g_enabled;
}

// Tracks and clip inputs point into the asset, so the graph holds a shared pointer to it for as
// long as it lives.
struct PlayableDirector::Graph {
    struct Track {
        const TrackAsset* asset = nullptr;
        const TrackKind* kind = nullptr;
        std::unique_ptr<TrackMixer> mixer;
        std::vector<std::shared_ptr<void>> behaviours;
        std::vector<ClipInput> inputs;
        Ref<Object> binding;
    };
    std::shared_ptr<const TimelineAsset> asset;
    std::vector<Track> tracks;
};

PlayableDirector::PlayableDirector() = default;

PlayableDirector::~PlayableDirector() {
    if (m_enabledIndex >= 0) {
        g_enabled.erase(std::remove(g_enabled.begin(), g_enabled.end(), this), g_enabled.end());
        m_enabledIndex = -1;
    }
}

const std::vector<PlayableDirector*>& PlayableDirector::Enabled() {
    return g_enabled;
}

void PlayableDirector::OnEnabled() {
    // The index is set to 0 here and to -1 on removal, so it tells whether this director is
    // listed, not at which position.
    if (m_enabledIndex < 0) {
        g_enabled.push_back(this);
        m_enabledIndex = 0;
    }
    if (playOnAwake)
        Play();
}

void PlayableDirector::OnDisabled() {
    g_enabled.erase(std::remove(g_enabled.begin(), g_enabled.end(), this), g_enabled.end());
    m_enabledIndex = -1;
    Stop();
}

void PlayableDirector::OnDestroyed() {
    Stop();
}

const TimelineAsset* PlayableDirector::Asset() const {
    // The flag is set before the load, so a failed attempt is remembered too and later calls
    // return null without asking the system again.
    if (!m_assetTried) {
        m_assetTried = true;
        if (TimelineSystem* system = TimelineSystem::CurrentOrNull(); system && !playableAsset.empty())
            m_asset = system->Load(playableAsset);
    }
    return m_asset.get();
}

double PlayableDirector::Duration() const {
    const TimelineAsset* asset = Asset();
    return asset ? asset->duration : 0.0;
}

std::vector<OutputBinding> PlayableDirector::Outputs() const {
    std::vector<OutputBinding> outputs;
    const TimelineAsset* asset = Asset();
    if (!asset)
        return outputs;
    for (size_t i = 0; i < asset->tracks.size(); ++i) {
        const TrackAsset& track = asset->tracks[i];
        Object* bound =
            m_graph && i < m_graph->tracks.size() ? m_graph->tracks[i].binding.Get() : ResolveBinding(track);
        outputs.push_back(OutputBinding{track.stream, track.kind, bound});
    }
    return outputs;
}

// A code binding for the stream wins over the path in the asset. It does so even when its object
// is null by now: the path is not tried then.
Object* PlayableDirector::ResolveBinding(const TrackAsset& track) const {
    for (const CodeBinding& b : m_codeBindings)
        if (b.stream == track.stream)
            return b.object.Get();
    const TrackKind* kind = FindTrackKind(track.kind);
    GameObject* go = FindByPath(track.binding, GetGameObject().GetScene());
    return go && kind ? kind->BindingFrom(*go) : nullptr;
}

void PlayableDirector::SetGenericBinding(const std::string& streamName, Object* object) {
    auto it = std::find_if(m_codeBindings.begin(), m_codeBindings.end(),
                           [&](const CodeBinding& b) { return b.stream == streamName; });
    if (object) {
        if (it == m_codeBindings.end())
            m_codeBindings.push_back(CodeBinding{streamName, object});
        else
            it->object = object;
    } else if (it != m_codeBindings.end()) {
        m_codeBindings.erase(it);
    }
    // A built graph keeps its own binding per track and has to be refreshed. Resolving again
    // serves both cases: a new object is found among the code bindings, and after a removal the
    // asset's path applies once more.
    if (m_graph)
        for (auto& track : m_graph->tracks)
            if (track.asset->stream == streamName)
                track.binding = ResolveBinding(*track.asset);
}

// Looks the name up among the asset's tracks first, so a stream the asset lacks gives null even if
// a code binding was set for it.
Object* PlayableDirector::GetGenericBinding(const std::string& streamName) const {
    const TimelineAsset* asset = Asset();
    if (!asset)
        return nullptr;
    for (const TrackAsset& track : asset->tracks)
        if (track.stream == streamName)
            return ResolveBinding(track);
    return nullptr;
}

void PlayableDirector::BuildGraph() {
    Asset();
    if (!m_asset) {
        io::LogError("PlayableDirector on " + GetGameObject().GetName() + ": no timeline '" + playableAsset +
                     "'");
        return;
    }
    auto graph = std::make_unique<Graph>();
    graph->asset = m_asset;
    BindContext context(GetGameObject().GetScene());
    std::vector<std::string> errors;
    for (const TrackAsset& track : m_asset->tracks) {
        Graph::Track state;
        state.asset = &track;
        state.kind = FindTrackKind(track.kind);
        if (!state.kind)
            continue;
        for (const ClipAsset& clip : track.clips)
            state.behaviours.push_back(state.kind->CreateBehaviour(*m_asset, clip, context, errors));
        // The pointers stored below survive the move of the state into the graph: the clips belong
        // to the asset, and the behaviours are separate objects kept by shared pointers.
        state.inputs.resize(track.clips.size());
        for (size_t c = 0; c < track.clips.size(); ++c) {
            state.inputs[c].clip = &track.clips[c];
            state.inputs[c].duration = track.clips[c].duration;
            state.inputs[c].behaviour = state.behaviours[c].get();
        }
        state.mixer = state.kind->CreateMixer(track);
        state.binding = ResolveBinding(track);
        graph->tracks.push_back(std::move(state));
    }
    for (const std::string& e : errors)
        io::LogError(e);
    m_graph = std::move(graph);
    m_evaluated = false;
    // Mixers start only after all tracks are built and bound. Errors from creating behaviours were
    // logged above but do not keep the graph from starting.
    for (auto& track : m_graph->tracks)
        track.mixer->OnGraphStart(track.binding.Get(), track.inputs);
}

void PlayableDirector::DestroyGraph() {
    // Taken out first: a track's stop step may switch this object off, which stops again.
    std::unique_ptr<Graph> graph = std::move(m_graph);
    if (!graph)
        return;
    for (auto& track : graph->tracks)
        track.mixer->OnGraphStop(track.binding.Get(), track.inputs);
}

void PlayableDirector::Play() {
    if (!m_graph) {
        // A time set while stopped is where playing starts; otherwise the initial time.
        if (!m_jumped)
            m_time = initialTime;
        // Cleared so that the first Advance shows the chosen time itself: after SetTime(2) and
        // Play it evaluates at 2, not at 2 plus the frame's delta.
        m_jumped = false;
        BuildGraph();
    }
    if (m_graph)
        m_playing = true;
}

void PlayableDirector::Pause() {
    m_playing = false;
}

void PlayableDirector::Stop() {
    // Reached when a mixer stops or disables this director from within ProcessFrame. Destroying
    // the graph now would pull the tracks from under the loop in Evaluate, so the stop is only
    // noted and carried out there afterwards.
    if (m_evaluating) {
        m_stopAfterEvaluation = true;
        return;
    }
    m_playing = false;
    m_time = initialTime;
    m_evaluated = false;
    m_jumped = m_wrapped = false;
    DestroyGraph();
}

void PlayableDirector::SetTime(double seconds) {
    // Without an asset the duration is 0, so any time becomes 0. Nothing is evaluated here; the
    // next evaluation reports the jump.
    m_time = std::clamp(seconds, 0.0, std::max(Duration(), 0.0));
    m_jumped = true;
}

void PlayableDirector::Advance(double deltaTime) {
    if (!m_playing || !m_graph)
        return;
    // The first evaluation after Play shows the starting moment itself.
    if (!m_evaluated && !m_jumped) {
        Evaluate();
        return;
    }
    const double duration = Duration();
    double t = m_time + deltaTime;
    if (t >= duration) {
        switch (extrapolationMode) {
        case DirectorWrapMode::Hold:
            t = duration;
            break;
        case DirectorWrapMode::Loop:
            // fmod keeps the overshoot, so the loop does not drift: with a duration of 10, a step
            // from 9.75 by 0.5 gives 10.25 and lands on 0.25. Landing exactly on 10 gives 0.
            t = duration > 0.0 ? std::fmod(t, duration) : 0.0;
            m_wrapped = true;
            break;
        case DirectorWrapMode::None:
            // The last moment is evaluated before stopping, so mixers see the exact end even if
            // the step went past it.
            m_time = duration;
            Evaluate();
            Stop();
            return;
        }
    }
    m_time = t;
    Evaluate();
}

void PlayableDirector::Evaluate() {
    if (!m_graph)
        BuildGraph();
    if (!m_graph)
        return;
    FrameInfo frame;
    frame.time = m_time;
    // On the first evaluation both times are equal, so the frame covers no span. After a loop the
    // previous time can be the larger one, which is what the wrapped flag is for.
    frame.previousTime = m_evaluated ? m_evaluatedTime : m_time;
    frame.wrapped = m_wrapped;
    frame.jumped = m_jumped;
    frame.first = !m_evaluated;
    frame.director = this;
    m_evaluating = true;
    for (auto& track : m_graph->tracks) {
        const auto& clips = track.asset->clips;
        for (size_t c = 0; c < clips.size(); ++c) {
            ClipInput& in = track.inputs[c];
            float w = 0.0f;
            double local = 0.0;
            // ClipWeightAt may write a local time and still return false, so the results are used
            // only when the clip is active. Inactive clips stay in the list with weight 0.
            in.active = ClipWeightAt(clips, c, m_time, w, local);
            in.weight = in.active ? w : 0.0f;
            in.localTime = in.active ? local : 0.0;
        }
        track.mixer->ProcessFrame(frame, track.binding.Get(), track.inputs);
        if (!m_graph)
            break;
    }
    m_evaluating = false;
    m_evaluatedTime = m_time;
    m_evaluated = true;
    m_jumped = m_wrapped = false;
    // m_evaluating is already false at this point, so this Stop goes through instead of being put
    // off again.
    if (m_stopAfterEvaluation) {
        m_stopAfterEvaluation = false;
        Stop();
    }
}

void PlayableDirector::Bind(TypeBuilder<PlayableDirector>& t) {
    t.Field("playableAsset", &PlayableDirector::playableAsset)
        .Field("playOnAwake", &PlayableDirector::playOnAwake)
        .Field("extrapolationMode", &PlayableDirector::extrapolationMode)
        .Field("initialTime", &PlayableDirector::initialTime)
        .Operation("Play", &PlayableDirector::Play)
        .Operation("Pause", &PlayableDirector::Pause)
        .Operation("Resume", &PlayableDirector::Resume)
        .Operation("Stop", &PlayableDirector::Stop)
        .Operation("SetTime", &PlayableDirector::SetTimeOp);
}

} // namespace engine::timeline
