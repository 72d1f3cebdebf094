#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::timeline {

/// Longest a timeline may run, and so the bound of every time in one (a duration, a clip's start,
/// ease or key time), in seconds. Cutscenes last seconds to minutes; an hour is past any of them,
/// and a level waiting on a longer one would stall its run for good.
inline constexpr double k_MaxTimelineSeconds = 3600.0;

/// One clip of a track: a stretch of the timeline with its ease-in and ease-out. Overlapping
/// clips of a track with `blend` set cross-blend over the overlap. Everything a track kind reads
/// beyond these (a clip name, keys, a camera) stays in `data`.
struct ClipAsset {
    double start = 0.0;    ///< seconds from the timeline's start
    double duration = 0.0; ///< seconds; 0 only for signals
    double easeIn = 0.0;   ///< seconds over which the weight rises from 0 at the start
    double easeOut = 0.0;  ///< seconds over which the weight falls to 0 at the end
    bool blend = true;     ///< cross-blend with overlapping neighbours
    /// Past its end (until the next clip starts, or for good when last) the clip stays at full
    /// weight at its last moment.
    bool hold = false;
    int line = 0; ///< line of the clip in its file
    nlohmann::json data;

    double End() const { return start + duration; }
};

/// One track: a kind, the stream name its output binding is found by, a default binding (a
/// path in the scene, or empty when code binds it) and its clips in time order.
struct TrackAsset {
    std::string kind;
    std::string stream;
    std::string binding;
    int line = 0;
    int bindingLine = 0;
    std::vector<ClipAsset> clips;
    nlohmann::json data; ///< the whole track, for the kind's own track settings
};

/// A timeline: a duration and its tracks. Read from `content/timelines/NAME.timeline.json`:
///
///     {"duration": 12,
///      "tracks": [{"kind": "transform", "name": "Camera", "binding": "Path/In/Scene",
///                  "clips": [{"start": 0, "duration": 4, "easeIn": 0.5, "easeOut": 0.5,
///                             "blend": true, ...kind's own keys}]}]}
class TimelineAsset {
public:
    std::string name;
    std::string file; ///< as error lines show it: "content/timelines/NAME.timeline.json"
    double duration = 0.0;
    std::vector<TrackAsset> tracks;

    /// Reads a timeline file's text. Each problem is one line "FILE:LINE: what" in `errors`
    /// (unknown track kind, a clip past the end, a bad value); the asset comes back with every
    /// track that was readable, or null when the text is not a timeline at all.
    static std::shared_ptr<TimelineAsset> Parse(const std::string& text, std::string name, std::string file,
                                                std::vector<std::string>& errors);
};

/// Weight (0..1) and local time of `clip` at timeline time `t`, given its neighbours on the track
/// (for cross-blends and holds). False when the clip plays no part at `t`.
bool ClipWeightAt(const std::vector<ClipAsset>& clips, size_t index, double t, float& weight,
                  double& localTime);

} // namespace engine::timeline
