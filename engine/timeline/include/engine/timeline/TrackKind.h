#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/timeline/TimelineAsset.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::timeline {

class PlayableDirector;

/// What a mixer is given for each clip of its track in one evaluation.
struct ClipInput {
    const ClipAsset* clip = nullptr;
    float weight = 0.0f;       ///< 0..1; 0 for clips that play no part now
    bool active = false;       ///< the clip covers this moment (held clips count), whatever its weight
    double localTime = 0.0;    ///< seconds into the clip
    double duration = 0.0;     ///< the clip's duration, seconds
    void* behaviour = nullptr; ///< the clip's own state made by the kind (CreateBehaviour), or null
};

/// One evaluation of a timeline.
struct FrameInfo {
    double time = 0.0;         ///< the moment evaluated, seconds
    double previousTime = 0.0; ///< the moment evaluated before (the same on the first evaluation)
    /// Playback wrapped from the end to the start between the two (loop wrap mode).
    bool wrapped = false;
    /// The time was set (a skip) rather than reached by playing: one-shots are not started.
    bool jumped = false;
    bool first = false; ///< the first evaluation since the graph was built
    PlayableDirector* director = nullptr;
};

/// Turns paths written in a timeline into objects of the scene being played (or checked).
class BindContext : public LoadContext {
public:
    explicit BindContext(Scene* preferred) : m_preferred(preferred) {}
    GameObject* ResolvePath(std::string_view path, std::string& error) override;

private:
    Scene* m_preferred;
};

/// The object at `path` ("Root/Child/...") in `preferred` first, then in every loaded scene; active
/// or not. Null when no object has that path.
GameObject* FindByPath(std::string_view path, Scene* preferred);

/// The per-track state of a playing timeline: called once per evaluation with the track's bound
/// object and every clip as a weighted input, in clip order.
class TrackMixer {
public:
    virtual ~TrackMixer() = default;
    /// The graph was built; `binding` is the track's bound object (may be null).
    virtual void OnGraphStart(Object* /*binding*/, std::span<ClipInput> /*inputs*/) {}
    virtual void ProcessFrame(const FrameInfo& frame, Object* binding, std::span<ClipInput> inputs) = 0;
    /// The graph is being torn down (stop, or the director going away).
    virtual void OnGraphStop(Object* /*binding*/, std::span<ClipInput> /*inputs*/) {}
};

/// A track kind: how a track's binding and clips are read and what mixes them. The engine
/// registers its own kinds; the game adds its custom ones by name.
class TrackKind {
public:
    virtual ~TrackKind() = default;
    virtual const char* Name() const = 0;
    /// What the binding must carry, for error lines ("Transform", "CameraBrain", "GameObject").
    virtual const char* BindingTypeName() const { return "GameObject"; }
    /// The object a track binds to on `go`: the object itself or one of its components; null
    /// when `go` lacks what the kind drives.
    virtual Object* BindingFrom(GameObject& go) const { return &go; }
    /// Whether `object` (set by code) is something this kind can drive.
    virtual bool Accepts(Object& object) const;
    /// Checks a clip's own keys without a scene; each problem through `problem(line, what)`.
    virtual void CheckClip(const ClipAsset& /*clip*/,
                           const std::function<void(int, const std::string&)>& /*problem*/) const {}
    /// Resolves what a clip names in the scene (other objects, components) while the graph is
    /// built, or while a scene is checked; each problem as one line in `errors` naming the file
    /// and the clip's line. Returns the clip's state handed to the mixer, or null.
    virtual std::shared_ptr<void> CreateBehaviour(const TimelineAsset& /*asset*/, const ClipAsset& /*clip*/,
                                                  BindContext& /*context*/,
                                                  std::vector<std::string>& /*errors*/) const {
        return nullptr;
    }
    virtual std::unique_ptr<TrackMixer> CreateMixer(const TrackAsset& track) const = 0;
};

/// Adds a kind; a second kind of the same name replaces nothing and is dropped.
void RegisterTrackKind(std::unique_ptr<TrackKind> kind);
const TrackKind* FindTrackKind(std::string_view name);
/// The names of every kind, for error lines.
std::string TrackKindNames();

/// "FILE:LINE: what".
std::string Problem(const TimelineAsset& asset, int line, const std::string& what);

} // namespace engine::timeline
