#pragma once

#include "engine/core/Ref.h"
#include "engine/timeline/TimelineAsset.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
}

namespace engine::timeline {

class PlayableDirector;

/// The timeline step of the frame and the store of timeline assets. The runtime owns one and
/// calls Update once per frame, after the after-animation calls and before the camera rig, so
/// tracks see this frame's poses and the rig sees what the tracks placed. Main thread only.
class TimelineSystem {
public:
    explicit TimelineSystem(std::filesystem::path contentDir);
    ~TimelineSystem();
    TimelineSystem(const TimelineSystem&) = delete;
    TimelineSystem& operator=(const TimelineSystem&) = delete;

    static TimelineSystem* CurrentOrNull();

    /// A timeline by name from `content/timelines/NAME.timeline.json`; null when missing or
    /// unreadable (each problem logged once, naming file and line).
    std::shared_ptr<const TimelineAsset> Load(const std::string& name);
    /// Makes a timeline built by code available by its name (ahead of files).
    void Add(std::shared_ptr<const TimelineAsset> asset);

    /// Advances every playing director of `world` by `deltaTime` (scaled seconds) and
    /// evaluates it, in the order the directors were enabled.
    void Update(World& world, float deltaTime);

    /// Reads every timeline file afresh, then checks the tracks' bindings and clip references of
    /// every director in every scene file against that scene. Each problem is one error line
    /// "FILE:LINE: what". Logs nothing.
    std::vector<std::string> CheckContent(World& world);

    std::string DisplayPath(const std::string& name) const;

private:
    TimelineSystem* m_previous = nullptr;
    std::filesystem::path m_contentDir;
    std::unordered_map<std::string, std::shared_ptr<const TimelineAsset>> m_assets;
    std::vector<Ref<PlayableDirector>> m_advancing; // storage of Update's list, kept from frame to frame
};

/// Registers the director and the built-in track kinds (animation, activation, transform,
/// camera, audio, signal). Called once at start-up.
void RegisterTimelineTypes();

} // namespace engine::timeline
